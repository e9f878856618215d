#pragma once

#include "lang/captiontable.h"
#include "lang/language.h"

#include <QString>

#include <array>

// Captions of the main window's later commands (saving, export, the view history), in
// the same shape as the designed table. The language commands write them after it.
// They all live in the File menu: the menu bar keeps its designed titles.
extern const std::array<CaptionRow, 22> kExtraCaptionTable;

// Texts those commands show outside control captions: the status bar, the time readout
// of a cancelled or failed render, file dialogs, the export's progress and their messages.
// %1, %2 are filled in with QString::arg.
enum class ExtraText {
    RenderCancelled,
    RenderFailedReadout,
    StatusPoint,          // %1: the complex number under the pointer
    StatusMagnification,  // %1: the magnification
    PrecisionWarning,
    SaveTitle,
    PngFilter,
    SvgFilter,
    SaveFailed,           // %1: the file, %2: the reason
    SvgUnavailable,       // %1: the most lines an SVG drawing holds
    ExportTitle,
    ExportProgress,       // %1 x %2 points
    ExportCancel,
    ExportNoMemory,       // %1 x %2 points
    ReplaceQuestion,      // %1: the file
    QuestionYes,
    QuestionNo,
    ExportRefused,        // %1: the file, %2: the reason
    ExportNoRoom,         // %1: the folder, %2: megabytes needed, %3: megabytes free
    ExportWriteFailed,    // %1: the file, %2: the reason
    ExportDiscard,        // %1 x %2 points
    ExportWritten,        // %1: the file, %2 x %3 pixels
    RenderFailed,         // %1: the reason
    ExportNoRoomKept,     // %1: the folder, %2: megabytes needed, %3: megabytes free
    // L-system curves
    LSystemMenu,
    LSystemTitle,
    LSystemPreset,
    LSystemAxiom,
    LSystemRules,
    LSystemAngle,
    LSystemIterations,
    LSystemDraw,
    LSystemClose,
    LSystemPeano,
    LSystemArrowhead,
    LSystemTriangle,
    LSystemDragon,
    LSystemLevy,
    LSystemGosper,
    LSystemMoore,
    LSystemKochIsland,
    LSystemKoch,
    LSystemHilbert,
    LSystemEmptyAxiom,
    LSystemUnknownInAxiom,  // %1: the symbol
    LSystemUnknownInRule,   // %1: the symbol, %2: the rule's symbol
    LSystemRuleForCommand,  // %1: the symbol
    LSystemDuplicateRule,   // %1: the symbol
    LSystemUnbalancedAxiom,
    LSystemUnbalancedRule,  // %1: the rule's symbol
    LSystemBadAngle,
    LSystemBadIterations,   // %1: the most
    LSystemTooManySegments, // %1: the most
    LSystemTooManySymbols,  // %1: the most
    LSystemBadRuleLine,     // %1: the line
    LSystemTooManyOtherSymbols, // %1: the most
    // Formulas, the Julia pane and orbits
    FormulaMenu,
    FormulaMandelbrot,
    FormulaBurningShip,
    FormulaTricorn,
    FormulaMultibrot,       // %1: the power
    FormulaJulia,
    JuliaPaneTitle,
    JuliaPaneMenu,
    JuliaPaneC,             // %1: the complex number
    JuliaPaneHint,
    OrbitEscapes,           // %1: the iteration
    OrbitPeriod,            // %1: iterations, %2: the period
    OrbitNoPeriod,          // %1: iterations
    OrbitDeepEscapes,       // %1: the iteration
    OrbitDeepStays,         // %1: iterations
    OrbitDeepPending,
    OrbitDeepUnfinished,
    OrbitDeepTip,
    LocationOpenTitle,
    LocationSaveTitle,
    LocationSaveFailed,   // %1: the file, %2: the reason
    LocationFilter,
    LocationSaveFilter,
    BookmarkAdd,
    BookmarkDelete,
    BookmarkName,
    BookmarkSuggested,    // %1: its number
    BookmarksFull,        // %1: the most bookmarks
    LocationOpenFailed,   // %1: the file, %2: the reason
    LocationNotInPng,
    LocationNothingToSave,
    LocationBeyondDoubles,
    LocationTooDeep,      // %1: the deepest scale
    LocationCountTooLarge,  // %1: the largest count
    FaultLine,            // %1: the line, %2: what is wrong there
    FaultTooLarge,
    FaultNotText,
    FaultNoHeader,
    FaultVersion,         // %1: the version
    FaultUnknownKey,      // %1: the key
    FaultRepeatedKey,     // %1: the key
    FaultMissingKey,      // %1: the key
    FaultBadNumber,       // %1: the text
    FaultOutOfRange,      // %1: the key
    FaultBadValue,        // %1: the text
    FaultTruncated,
    FaultExtraText,       // %1: the text
    FaultBadGradient,     // %1: what is wrong, in English
    // Deep zoom
    StatusJuliaC,         // %1: c of the Julia set shown
    EngineDouble,         // the status bar: the picture was drawn by the double engines
    EngineDeep,           // the same for the perturbation engine; %1: the bits of its reference
    ZoomTooDeep,          // %1: the deepest scale
    DeepNoMemory,         // %1: megabytes needed, %2: megabytes free
    // The gradient editor
    GradientTitle,
    GradientName,
    GradientStops,
    GradientPosition,
    GradientAddStop,
    GradientDeleteStop,
    GradientStopColour,
    GradientPeriod,
    GradientOffset,
    GradientOpen,
    GradientSave,
    GradientApply,
    GradientClose,
    GradientOpenTitle,
    GradientSaveTitle,
    GradientFilter,
    GradientOpenFailed,   // %1: the file, %2: the reason
    GradientSaveFailed,   // %1: the file, %2: the reason
    // Export picture and Zoom video
    PictureTitle,
    PictureWidth,
    PictureHeight,
    PictureSupersample,
    PictureNoSupersampling,
    DialogOk,
    PictureSides,         // %1: the longest side
    PictureNoMemory,      // %1 x %2 pixels, %3: megabytes needed, %4: megabytes available
    PictureRefused,       // %1: the reason, in English
    PictureNeedsMandelbrot,
    PictureProgress,      // %1 x %2 pixels, %3: the supersampling
    VideoTitle,
    VideoFrom,
    VideoFromFirst,
    VideoTo,
    VideoToShown,
    VideoLocationFile,
    VideoBrowse,
    VideoFps,
    VideoSeconds,
    VideoFolder,
    VideoFolderTitle,
    VideoBadFps,
    VideoBadSeconds,
    VideoTooManyFrames,   // %1: the most frames
    VideoNoLocationFile,
    VideoNoFolder,
    VideoDeep,
    VideoForeignFrame,    // %1: the file
    VideoNoFolderMade,    // %1: the folder
    VideoNoMemory,        // %1: megabytes needed, %2: megabytes available
    VideoNoRoom,          // %1: frames, %2: megabytes needed, %3: megabytes free, %4: the folder
    VideoFailed,          // %1: the reason, in English
    VideoEncoding,        // %1: the video
    VideoProgress,        // %1: frames to render, %2 x %3 pixels, %4 of %5 frames there already
    VideoCancelled,       // %1: the folder
    VideoNoFfmpeg,        // %1: frames, %2: the folder
    VideoDone,            // %1: the video, %2: frames, %3: the folder
};

QString ExtraTextIn(Language language, ExtraText text);

struct ParseFault;
// Why a location or gradient file was refused, in the language.
QString LocationFaultText(Language language, const ParseFault& fault);
