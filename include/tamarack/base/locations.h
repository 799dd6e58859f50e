// The location codes: the place that was running when a run-time failure came, as TAMRAK.ERR
// reports it. Every code the kit puts in force is named here, once; the values never change
// (boards and sysops read them in logs).
#pragma once

namespace tamarack::loc {

// Start-up and the door configuration file.
inline constexpr int kDoorStart = 9907;     // DoorStart: before the configuration file
inline constexpr int kDetectTerminal = 9909;  // DetectTerminal (and TAMARACK_CHARSET=auto)
inline constexpr int kConfiguration = 10;   // reading the door configuration file
inline constexpr int kTestPcboardSys = 11;  // dispatch: testing the name for PCBOARD.SYS
inline constexpr int kTestUsersSys = 12;    // dispatch: testing for USERS.SYS
inline constexpr int kTestDoorSys = 13;     // dispatch: testing for DOOR.SYS
inline constexpr int kTestCallinfo = 14;    // dispatch: testing for CALLINFO.BBS
inline constexpr int kTestChainTxt = 15;    // dispatch: testing for CHAIN.TXT
inline constexpr int kTestDorinfo = 16;     // dispatch: testing for DORINFOx.DEF
inline constexpr int kTestSfdoors = 17;     // dispatch: testing for SFDOORS.DAT
inline constexpr int kTestUserinfo = 18;    // dispatch: testing for USERINFO.DAT
inline constexpr int kTestGtuser = 19;      // dispatch: testing for GTUSER.BBS (config lines 5-6)
inline constexpr int kTestTribbs = 21;      // dispatch: testing for TRIBBS.SYS
inline constexpr int kAfterDispatch = 21;   // the rest of start-up, whichever format matched
inline constexpr int kTestDoor32Sys = 22;   // dispatch: testing for DOOR32.SYS

// Reading the drop file.
inline constexpr int kReadCallinfo = 20;         // reading CALLINFO.BBS
inline constexpr int kReadDoorSys = 30;          // reading DOOR.SYS (also beside USERINFO.DAT)
inline constexpr int kReadDorinfo = 40;          // reading DORINFOx.DEF
inline constexpr int kReadGtuser = 45;           // reading GTUSER.BBS
inline constexpr int kReadPcboardSys = 50;       // PCBOARD.SYS: the file itself (and its check)
inline constexpr int kReadPcboardDat = 60;       // PCBOARD.DAT
inline constexpr int kReadPcboardSysUsers = 70;  // PCBOARD.SYS: the caller's users-file record
inline constexpr int kReadTribbs = 73;           // reading TRIBBS.SYS
inline constexpr int kReadUserinfo = 75;         // reading USERINFO.DAT
inline constexpr int kReadUsersSysPcboard = 80;  // USERS.SYS: the PCBOARD.SYS beside it
inline constexpr int kReadUsersSysUsers = 100;   // USERS.SYS: the caller's users-file record
inline constexpr int kReadUsersSys = 110;        // USERS.SYS: the file itself
inline constexpr int kReadSfdoors = 120;         // reading SFDOORS.DAT
inline constexpr int kReadChainTxt = 130;        // reading CHAIN.TXT
inline constexpr int kReadDoor32Sys = 140;       // reading DOOR32.SYS

// Writing the drop file back, and the end of the door.
inline constexpr int kDoorExit = 9905;              // DoorExit: farewell lines, line given back
inline constexpr int kWriteCallinfo = 9917;         // writing CALLINFO.BBS
inline constexpr int kWriteDoorSys = 9919;          // writing DOOR.SYS (also beside USERINFO.DAT)
inline constexpr int kWriteDorinfo = 9920;          // writing DORINFOx.DEF
inline constexpr int kWritePcboardSys = 9921;       // writing PCBOARD.SYS (and the caller log)
inline constexpr int kWriteSfdoors = 9922;          // writing SFDOORS.DAT
inline constexpr int kWriteUserinfo = 9923;         // writing USERINFO.DAT
inline constexpr int kWriteUsersSysPcboard = 9924;  // USERS.SYS: writing the PCBOARD.SYS beside it
inline constexpr int kWriteUsersSysLog = 180;       // USERS.SYS: the caller log (hang-up exit)
inline constexpr int kWriteUsersSys = 9930;         // USERS.SYS: writing the file itself
inline constexpr int kWriteTribbs = 9950;           // writing TRIBBS.SYS

// The caller's session.
inline constexpr int kCarrierLost = 9901;       // the carrier check: the caller has gone
inline constexpr int kClearScreen = 9902;       // ClearScreen
inline constexpr int kPressEnter = 9904;        // the "Press <ENTER> to Continue" prompt
inline constexpr int kGetKey = 9906;            // GetKey: waiting for the caller's input
inline constexpr int kTimeLimits = 9908;        // the time limits and keyboard timeout
inline constexpr int kPressEnterOrExit = 9908;  // the long text file's "<ENTER> or <E>" prompt
inline constexpr int kNewLines = 9913;          // NewLines
inline constexpr int kShowFile = 9914;          // ShowFile: before reading the file
inline constexpr int kShowFileRead = 9916;      // ShowFile: reading it
inline constexpr int kShowFileSend = 9918;      // ShowFile: sending it
inline constexpr int kHelpBar = 11111;          // HelpBar
inline constexpr int kStatusBarTime = 22222;    // the status bar: the time accounting
inline constexpr int kStatusBarDraw = 22223;    // the status bar: drawing it
inline constexpr int kScreenSave = 0;           // ScreenSave, and StripColourCodes' own code

// The output engine: PrintAt.
inline constexpr int kPrintAt = 4444;        // PrintAt: start
inline constexpr int kPrintAtText = 4445;    // the text's case and its colour codes (the build)
inline constexpr int kPrintAtPlace = 4464;   // the place on the screen
inline constexpr int kPrintAtAnsi = 4465;    // the ANSI form of the text
inline constexpr int kPrintAtLocal = 4475;   // the text on the local screen
inline constexpr int kPrintAtCaller = 4476;  // the text to the caller
inline constexpr int kPrintAtCursor = 4477;  // the new cursor place and the line end

// The output engine: AnsiColour, step by step.
inline constexpr int kAnsiColour = 4468;       // start
inline constexpr int kAnsiColourMode = 4469;   // the ANSI setting read
inline constexpr int kAnsiColourParts = 4470;  // the sequence's parts built
inline constexpr int kAnsiColourDone = 4471;   // the parts returned

// The output engine: ClrEol, step by step.
inline constexpr int kClrEol = 9102;             // start: the place checked
inline constexpr int kClrEolSequence = 9104;     // the erase sequence built
inline constexpr int kClrEolLocal = 9111;        // the local screen
inline constexpr int kClrEolLocalCursor = 9112;  // the local cursor placed
inline constexpr int kClrEolLocalErase = 9116;   // the local line erased
inline constexpr int kClrEolCaller = 9117;       // the caller's screen
inline constexpr int kClrEolCallerPlace = 9118;  // the caller's cursor placed
inline constexpr int kClrEolCallerErase = 9119;  // the caller's line erased
inline constexpr int kClrEolBack = 9130;         // back to the tracked place on both screens
inline constexpr int kClrEolBackCursor = 9131;   // the local cursor put back

// Putting a saved screen back (ScreenRestore).
inline constexpr int kScreenRestore = 9950;       // start; a saved image too small
inline constexpr int kScreenRestoreClear = 9955;  // the screen cleared
inline constexpr int kScreenRestoreRows = 9967;   // rows 1 to 24
inline constexpr int kScreenRestoreRow25 = 9970;  // row 25

}  // namespace tamarack::loc
