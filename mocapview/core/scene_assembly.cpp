#include "scene_assembly.h"

void assembleScene()
{
    // No scene objects yet: the figure, its mirror image, the water, the
    // terrain, the sky and the flame join the draw list here, in that order.
    // Until then the viewer shows the intro and then the light marker alone.
}
