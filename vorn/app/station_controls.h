// What the control panel and the tool bar do to the tracker's shared
// settings, apart from any window: the panel's buttons call these.
#pragma once

// Sets a setting to true when it is false and to false otherwise.
void toggleSetting(bool& setting);

// The three calibration steps, each shown in a message box while frames go
// on being processed; ends with processing on and calibration mode 0.
void runCalibration();

// Reads the emotion configuration: a label and the unsigned minimum region
// size, then six labels and real numbers that nothing uses. A value that
// cannot be read leaves its setting alone and stops the reading. A missing
// file is reported in a message box; so is a file that is not a plain text
// file of sensible size, which is not read at all.
void readEmotionConfig(const char* fileName = "emotion.cfg");

constexpr const char* missingEmotionConfigText = "Cant find config file (emotion.cfg)";
// Longest label word, and the most bytes of configuration read.
constexpr int emotionLabelMax = 99;
constexpr long emotionConfigMaxBytes = 64 * 1024;
