// Camera: the view transform, read back from the GL matrix stack.
#include "camera/Camera.h"
#include "tests/GlTest.h"

class CameraApply : public GlTest {};

TEST_F(CameraApply, MultipliesTheLookAtOntoTheCurrentMatrix) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Camera camera(0, 20, 0, 0, -30);
    camera.apply();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // The eye maps to the origin and the view direction to -z.
    double eyeZ = m[2] * 0 + m[6] * 20 + m[10] * 0 + m[14];
    double eyeY = m[1] * 0 + m[5] * 20 + m[9] * 0 + m[13];
    EXPECT_NEAR(eyeZ, 0.0, 1e-4);
    EXPECT_NEAR(eyeY, 0.0, 1e-4);
    // Third row holds minus the view direction (cos -30, sin -30, 0).
    EXPECT_NEAR(m[2], -0.866025, 1e-5);
    EXPECT_NEAR(m[6], 0.5, 1e-5);
}
