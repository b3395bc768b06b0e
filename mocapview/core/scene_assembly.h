// Builds every object of the scene once and hands the drawable ones to the
// viewer's draw list. Runs after the viewer exists (textures and display
// lists need its GL context) and before the GLUT loop starts.
#pragma once

void assembleScene();
