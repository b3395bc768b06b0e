// Command and control numbers of the desktop station, and its fixed texts.
// Framework commands (New, Open, Save, Print, Exit, the edit commands) use
// wxWidgets' standard identifiers so that they get its standard behaviour.
#pragma once

// wxWidgets takes menu identifiers below 0x7fff, so each of the station's
// command numbers (0x8003 ... 0x8021, 0xE110 ... 0xE801) is kept as
// commandId(number): 0x6000 plus its low twelve bits, all distinct.
constexpr int commandId(int number) { return 0x6000 + (number & 0x0FFF); }

enum DesktopCommand {
    idLiveCapture = commandId(0x8003),
    idFormatDialog = commandId(0x8004),
    idCompressionDialog = commandId(0x8005),
    idSourceDialog = commandId(0x8006),
    idDisplayDialog = commandId(0x8007),
    idVisionOnOff = commandId(0x8021),
    idMainControls = commandId(0xE140),
    idNextPane = commandId(0xE150),
    idPreviousPane = commandId(0xE151),
    idViewToolbar = commandId(0xE800),
    idViewStatusBar = commandId(0xE801),
    idRecentFilePlaceholder = commandId(0xE110)
};

// Controls of the control panel.
enum ControlPanelId {
    idClosePanel = 1,
    idBox = 1000,
    idCross = 1001,
    idBinary = 1002,
    idReloadConfig = 1003,
    idEmotionsOnOff = 1004,
    idReinitialise = 1005,
    idStartStop = 1006,
    idCalibrate = 1007
};

// The kinds of capture-device dialog.
enum DeviceDialogKind {
    dialogCompression = 0,
    dialogDisplay = 2,
    dialogFormat = 3,
    dialogSource = 4
};

constexpr const char* applicationTitle = "vorn";
constexpr const char* documentTitle = "Zevalon Vision System VFW V6";
constexpr const char* idlePrompt = "Ready";
constexpr const char* initialRateText = "00.00 fps";
constexpr const char* noImageSourceText = "Error:  No image source found";
constexpr const char* recentFileKey = "Local AppWizard-Generated Applications";
constexpr int recentFileCount = 4;
