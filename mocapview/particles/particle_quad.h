// The shape of a particle: a unit textured square (ParticleQuad), and the
// same square stood upright, sized to its texture and turned towards the
// camera (ParticleSprite).
#pragma once

#include "mesh_object.h"

class ParticleQuad : public MeshObject {
public:
    TextureRef quadTexture;  // handed to setData

    // The square lies in the x-z plane, normal +y; the texture covers it once.
    // Loads the texture (needs a current GL context).
    ParticleQuad(const char* textureFile, GLuint textureName, float x, float y, float z, float scaleX,
                 float scaleY, float scaleZ, float axisX, float axisY, float axisZ, float angle);
};

class ParticleSprite : public ParticleQuad {
public:
    // Upright in the x-y plane facing +z, `size` high, as wide as the
    // texture's aspect asks.
    ParticleSprite(const char* textureFile, float x, float y, float z, float size);

    // Draws the square turned towards the camera. The engine draws the
    // sprite's triangles itself and does not use this.
    void draw() override;
};
