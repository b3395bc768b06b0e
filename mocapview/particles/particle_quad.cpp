/*
 * Builds a particle's square mesh from the static tables here through setData. ParticleSprite
 * rescales that square to its texture's aspect after loading, and its draw() turns the square by
 * the camera angles inside its own transform.
 */
#include "particle_quad.h"

#include "camera_angles.h"

namespace {
const float quadVertices[] = {-0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, -0.5f};
const int quadTriangles[] = {0, 1, 3, 0, 1, 2, 0, 1, 2, 3, 2, 0, 2, 3, 0, 3, 4, 5};
const float quadTexCoords[] = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};

// A new material for each quad, handed to setData together with the tables.
Material quadMaterial()
{
    const float a = 0.392157f, d = 0.784314f;
    return Material{{a, a, a}, {d, d, d}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 128.0f, 0};
}
}  // namespace

ParticleQuad::ParticleQuad(const char* textureFile, GLuint textureName, float x, float y, float z, float scaleX,
                           float scaleY, float scaleZ, float axisX, float axisY, float axisZ, float angle)
    : MeshObject(4, 6, 2), quadTexture{textureFile, textureName}
{
    // Position, scale, axis and angle are stored in the transform before setData, which takes the
    // tables and texture.
    transform.position[0] = x;
    transform.position[1] = y;
    transform.position[2] = z;
    transform.scale[0] = scaleX;
    transform.scale[1] = scaleY;
    transform.scale[2] = scaleZ;
    transform.axis[0] = axisX;
    transform.axis[1] = axisY;
    transform.axis[2] = axisZ;
    transform.angle = angle;
    setData(MaterialGroup{0, 2}, quadTexture, quadMaterial(), quadVertices, quadTriangles, quadTexCoords);
}

ParticleSprite::ParticleSprite(const char* textureFile, float x, float y, float z, float size)
    : ParticleQuad(textureFile, 0, x, y, z, 1, 1, 1, 1, 0, 0, 90)
{
    // The loader reports a positive size for every picture it accepts.
    const float aspect = imageHeight > 0 ? static_cast<float>(imageWidth) / imageHeight : 1.0f;
    // Width follows the picture: a 256 x 128 texture with size 0.1 gives a square 0.2 wide and 0.1
    // high.
    transform.scale[0] = size * aspect;
    transform.scale[1] = size;
    transform.scale[2] = size;
}

void ParticleSprite::draw()
{
    const CameraAngles camera = currentCameraAngles();
    transform.apply();
    glPushMatrix();
    // The same yaw-about-z, pitch-about-x order that the engine uses for each particle.
    glRotated(camera.yaw, 0, 0, 1);
    glRotated(camera.pitch, 1, 0, 0);
    glDepthFunc(GL_LEQUAL);
    drawImmediate(&texture, triangles, &group, &material, normals, texCoords, vertices);
    glPopMatrix();
    transform.restore();
}
