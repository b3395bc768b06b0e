// The tool bar's 16 x 15 pictures, drawn at start-up.
#pragma once

#include <wx/bitmap.h>

enum class ToolPicture { newFile, open, save, cut, copy, paste, print, controls, vision };

wxBitmap toolPicture(ToolPicture picture);
