// Objects drawn in append order under one placement. Children are not owned.
#pragma once

#include "list.h"
#include "scene_object.h"
#include "transform.h"

class SceneGroup : public SceneObject {
public:
    Transform transform;
    List<SceneObject*> children;

    void draw() override;
};
