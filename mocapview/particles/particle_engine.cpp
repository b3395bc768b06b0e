/*
 * Runs the flame: one array of owned Particle pointers plus one owned sprite, both created by
 * launchAll() and createSprite() and released by discard(). Both the constructor and loading
 * follow the order discard, launch, sprite. Each draw() takes the frame time from its own clock
 * and steps every particle with zero external force. Expired particles are relaunched at the
 * origin with randomEmission(), and each particle is drawn as the sprite's triangles turned by the
 * camera angles. Every random draw comes from the global randomSeed, so the flame depends on the
 * order of the draws.
 */
#include "particle_engine.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera_angles.h"
#include "fatal.h"
#include "particle_settings.h"
#include "random.h"

// Shared by every draw in the program; each call to uniformRandom moves it on.
std::int32_t randomSeed = initialRandomSeed;

namespace {
const char* const defaultSprite = "EXPLO_V_.bmp";
}

ParticleEngine::ParticleEngine(int n, float longestLife) : particles(nullptr), sprite(nullptr)
{
    std::printf("\nInitialising Particle Engine\n");
    std::fflush(stdout);
    // Checked before anything is allocated, so the limits that readParticleSettings checks also
    // hold for engines built directly.
    if (n < 0 || n > maxParticleCount)
        fatalClassError("OXA Particle Engine", "particle count out of range");
    if (!(longestLife > 0.0f))
        fatalClassError("OXA Particle Engine", "longest lifetime must be above 0");
    count = n;
    std::strcpy(textureName, defaultSprite);
    fadeMode = 1;
    massMin = 0.0f;
    massMax = 100.0f;
    lifeMax = longestLife;
    speed = 1.0f;
    exponent = 1.0f;
    riseScale = 1.0f;
    spriteSize = 0.1f;
    launchAll();
    createSprite();
    // The first frame's step counts from here.
    clock.restart();
}

ParticleEngine::~ParticleEngine()
{
    discard();
}

// Deletes exactly `count` particles, so `count` must still match the population when this runs;
// load() calls it before it overwrites the count. Both pointers are nulled, so a later call, such
// as the destructor after a load, does nothing more.
void ParticleEngine::discard()
{
    if (particles != nullptr) {
        for (int i = 0; i < count; ++i)
            delete particles[i];
        delete[] particles;
        particles = nullptr;
    }
    delete sprite;
    sprite = nullptr;
}

void ParticleEngine::launchAll()
{
    // At least one slot is allocated, so even a count of 0 leaves a non-null array for discard()
    // to free.
    particles = new Particle*[count > 0 ? count : 1];
    for (int i = 0; i < count; ++i) {
        // The order of the draws is part of the flame: with the program's
        // fixed seed it looks the same in every run.
        const double r1 = uniformRandom(randomSeed);
        // Lifetime (r1 + 1) * lifeMax / 2, e.g. r1 0.5 and lifeMax 2 give 1.5.
        const float lifetime = static_cast<float>((r1 + 1) * lifeMax * 0.5);
        const double r2 = uniformRandom(randomSeed);
        const float z = static_cast<float>(2 * r2 - 1);
        const double r3 = uniformRandom(randomSeed);
        // The vertical part is 3 * r3^exponent, e.g. 1.5 for r3 0.5 and exponent 1; the horizontal
        // parts x and z are 2r - 1.
        const float y = static_cast<float>(3 * std::pow(r3, static_cast<double>(exponent)));
        const double r4 = uniformRandom(randomSeed);
        const float x = static_cast<float>(2 * r4 - 1);
        const hyperVector velocity = vector3(x, y, z) * speed;
        const double r5 = uniformRandom(randomSeed);
        // The mass lies between massMin and massMax by the same random fraction.
        const float mass = static_cast<float>(massMin + r5 * (massMax - massMin));
        particles[i] = new Particle(mass, velocity, lifetime);
    }
}

void ParticleEngine::createSprite()
{
    sprite = new ParticleSprite(textureName, 0, 0, 0, spriteSize);
}

// s / speed is just r1, so e = asin(r1) and cos(e) = sqrt(1 - r1^2). With speed 1 and r1 0.6 the
// horizontal speed is 0.8 and the rise is 0.6 times riseScale. speed must not be 0, which the
// settings reader rejects.
hyperVector ParticleEngine::randomEmission()
{
    const double r1 = uniformRandom(randomSeed);
    const double s = r1 * speed;
    const double e = std::asin(s / speed);
    const double r2 = uniformRandom(randomSeed);
    const double phi = 2 * r2 * 3.141592;
    return vector3(static_cast<float>(std::cos(phi) * speed * std::cos(e)),
                   static_cast<float>(riseScale * std::pow(s, static_cast<double>(exponent))),
                   static_cast<float>(std::sin(phi) * speed * std::cos(e)));
}

void ParticleEngine::draw()
{
    transform.apply();
    // The time since the previous draw, or since construction or loading when this is the first
    // draw after them.
    const float dt = static_cast<float>(clock.restart());
    glEnable(GL_BLEND);
    // Additive blending: overlapping particles brighten one another.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // A sprite without a texture is drawn untextured rather than with whatever texture is bound.
    if (sprite->material.textureIndex >= 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, sprite->texture.textureName);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // Particles test against depth but do not hide one another.
    glDepthMask(GL_FALSE);
    const CameraAngles camera = currentCameraAngles();
    for (int i = 0; i < count; ++i) {
        Particle& p = *particles[i];
        // No outside force: only the gravity and drag inside update() act.
        if (p.update(vector3(0, 0, 0), dt)) {
            // The relaunch draws mass, lifetime and then two values inside randomEmission(), in
            // that order, from the shared seed.
            p.position = vector3(0, 0, 0);
            p.mass = static_cast<float>(massMin + uniformRandom(randomSeed) * (massMax - massMin));
            p.lifetime = static_cast<float>((uniformRandom(randomSeed) + 1) * lifeMax * 0.5);
            p.velocity = randomEmission();
            p.age = 0.0f;
        }
        glPushMatrix();
        glTranslatef(p.position[0], p.position[1], p.position[2]);
        // Order of transforms: the particle's position, then the sprite's own transform, then yaw
        // about z and pitch about x to face the camera.
        sprite->transform.apply();
        glPushMatrix();
        glRotated(camera.yaw, 0, 0, 1);
        glRotated(camera.pitch, 1, 0, 0);
        glDepthFunc(GL_LEQUAL);
        // The texture is loaded on the first draw that finds it still pending.
        if (sprite->texturePending)
            sprite->initTexture(sprite->texture, false);
        if (fadeMode == 1) {
            // The share of life left. An expired particle has just been relaunched with age 0, so
            // f lies between 0 and 1; e.g. lifetime 2 and age 0.5 give 0.75.
            const float f = (p.lifetime - p.age) / p.lifetime;
            const float fade[4] = {f, f, f, f};
            glMaterialfv(GL_FRONT, GL_EMISSION, fade);
            glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, fade);
            glMaterialfv(GL_FRONT, GL_SPECULAR, fade);
        }
        glBegin(GL_TRIANGLES);
        // Immediate mode: normals are looked up by the vertex index, and texture coordinates are
        // sent only when the sprite has any.
        for (int t = 0; t < sprite->triangleCount; ++t)
            for (int k = 0; k < 3; ++k) {
                const MeshTriangle& tri = sprite->triangles[t];
                const MeshVertex& n = sprite->normals[tri.vertex[k]];
                glNormal3f(n.x, n.y, n.z);
                if (sprite->texCoordCount != 0) {
                    const MeshTexCoord& tc = sprite->texCoords[tri.texCoord[k]];
                    glTexCoord2f(tc.u, tc.v);
                }
                const MeshVertex& v = sprite->vertices[tri.vertex[k]];
                glVertex3f(v.x, v.y, v.z);
            }
        glEnd();
        glPopMatrix();
        sprite->transform.restore();
        glPopMatrix();
    }
    // Restores the depth writes and blending that were changed above.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    transform.restore();
}
