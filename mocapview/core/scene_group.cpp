/*
 * Draws every child, in list order, inside the group's own pushed placement.
 */
#include "scene_group.h"

void SceneGroup::draw()
{
    transform.apply();
    children.gotoFirst();
    for (int i = 0; i < children.count; ++i) {
        children.current()->draw();
        children.advance();
    }
    transform.restore();
}
