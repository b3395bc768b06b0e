// The drawable base of every object the viewer draws.
#pragma once

class SceneObject {
public:
    int displayList = -1;  // display-list name owned by the object; -1 when none

    SceneObject() = default;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    // Virtual because the viewer deletes the objects of its draw list through
    // base pointers at quit.
    virtual ~SceneObject();

    virtual void draw() {}
    virtual void drawNormals(float /*lineLength*/) {}
};
