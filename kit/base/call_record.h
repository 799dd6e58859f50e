// The call record: the one record of caller, line and door state that every part of the
// door shares. Fields keep their declared order; all start empty or 0.
#pragma once

#include <cstdint>
#include <string>

namespace tamarack {

using Int = std::int16_t;   // "int": 16-bit signed
using Long = std::int32_t;  // "long": 32-bit signed
using Text = std::string;   // byte string in the PC character set

struct CallRecord {
  Int userinfoValue11 = 0;        // USERINFO.DAT line 11, carried through
  Text chainText5;                // CHAIN.TXT line 5, kept
  Text userAlias;                 // caller's alias
  Long downloadBytesAllowed = 0;  // PCBoard download allowance in bytes
  Text callinfoText32;            // CALLINFO.BBS line 32, carried
  Text sfdoorsText10;             // SFDOORS.DAT line 10, carried ("TRUE" test)
  Text ansiSupportedText;         // ANSI-supported line as read
  Int exitOnCarrierLoss =
      0;                    // 1: a lost carrier ends the door through DoorExit; 0: the line is ...
  Int userinfoValue13 = 0;  // USERINFO.DAT line 13, carried
  Text connectRate;         // connect rate as text ("2400", "9600", ...); exactly "LOCAL" marks ...
  Text lockedRate;          // rate between computer and modem as text; "LOCAL" in a local run
  Text baudLineText;        // connect-rate line as read (DORINFOx.DEF, CHAIN.TXT)
  Int defaultColor = 0;     // caller's default colour (DOOR.SYS)
  Text sfdoorsText9;        // SFDOORS.DAT line 9, carried
  Text bbsName;             // name of the BBS program the door returns to (door configuration ...
  Text boardName;           // name of the board as the drop file gives it
  Text birthDate;           // caller's birth date as text
  Int callerAlarm = 0;      // caller alarm on (sysop toggle F7)
  Text callerLogPath;       // path of the PCBoard caller log
  Text chainText4;          // CHAIN.TXT line 4, kept
  Text nodeChatStatus;      // PCBoard node chat status character
  Text userCity;            // where the caller calls from
  Text chainText9;          // CHAIN.TXT line 9, kept
  Text userinfoText9;       // USERINFO.DAT line 9, carried
  Int comPort = 0;          // serial port number 1 to 4; 0 when there is no serial line
  Text conferences;         // conferences the caller is registered in
  Text callinfoText28;      // CALLINFO.BBS line 28, carried ("LOCAL" test)
  Long dailyDownloadLimitK = 0;  // daily download limit in kilobytes
  Text callinfoText27;           // CALLINFO.BBS line 27 / USERINFO.DAT line 3, carried
  Text chainText18;              // CHAIN.TXT line 18, kept
  Int localDisplay = 0;          // -1: everything sent to the caller is also shown on the local ...
  Long sfdoorsValue25 = 0;       // SFDOORS.DAT line 25, carried
  Long todayFiles = 0;           // files downloaded today
  Long userinfoValue17 = 0;      // USERINFO.DAT lines 17 and 18, carried
  Long userinfoValue18 = 0;      // USERINFO.DAT lines 17 and 18, carried
  Text userinfoText16;           // USERINFO.DAT line 16, carried; set to "Y" by the hang-up exit
  Text callinfoText36;           // CALLINFO.BBS line 36 / USERINFO.DAT line 14, carried
  Int doorsOpened = 0;           // doors opened (DOOR.SYS)
  Text trailingLineText;         // optional last line of DORINFOx.DEF / SFDOORS.DAT
  Long downloads = 0;            // total number of downloads
  Int errorCorrecting = 0;  // error-correcting connection; 1 or -1 for yes depending on the ...
  Text callinfoText10;      // CALLINFO.BBS line 10 / USERINFO.DAT line 7, carried
  Text eventTime;           // time of the next BBS event
  Text currentConference;   // conference the caller left for the door
  Text expertMode;          // caller's expert-mode setting as text
  Text expirationDate;      // account expiry date
  Long sfdoorsValue16 = 0;  // SFDOORS.DAT line 16 × 60
  Text userFirstName;   // caller's first name: from the drop file, else the part of userName ...
  Text sfdoorsText18;   // SFDOORS.DAT line 18, carried
  Text chainText17;     // CHAIN.TXT lines 17 and 7, kept
  Text chainText7;      // CHAIN.TXT lines 17 and 7, kept
  Int ansiCapable = 0;  // -1: the caller's terminal takes ANSI sequences (cursor ...
  Text homePhone;       // caller's home telephone number
  Int comIrq = 0;       // IRQ number given on the command line (0 = the driver's default for ...
  Text languageExt;     // PCBoard language extension (4 characters)
  Int userinfoValue10 = 0;   // USERINFO.DAT line 10, carried
  Text sfdoorsText23;        // SFDOORS.DAT lines 23 and 22, carried
  Text sfdoorsText22;        // SFDOORS.DAT lines 23 and 22, carried
  Text callinfoText24;       // CALLINFO.BBS line 24, carried
  Text lastCallDate;         // date of the caller's previous call, in the form of its drop file
  Text lastCallDateText;     // CALLINFO.BBS last-call line as read
  Text lastScanDate;         // date of the caller's last new-files scan
  Long securityLevel = 0;    // caller's security level (sysop keys change it by 1)
  Int localMode = 0;         // 1 when the call is local (no serial line): set by DoorStart from ...
  Text chainText19;          // CHAIN.TXT line 19, kept
  Text callStartTime;        // time the call began, in the form HH:MM
  Int callStartMinute = 0;   // callStartTime as minutes after midnight (hours × 60 + minutes)
  Long logonSeconds = 0;     // logon time in seconds after midnight (CHAIN.TXT, SFDOORS.DAT)
  Text callStartText;        // call-start line as read (CALLINFO.BBS, USERINFO.DAT)
  Text sfdoorsText20;        // SFDOORS.DAT line 20, carried
  Int dailyFileLimit = 0;    // maximum files per day
  Int timeCredits = 0;       // time credits in minutes
  Text errorCorrectionText;  // CALLINFO.BBS error-correction line ("MNP" test)
  Int ansiOn = 0;            // -1: colour sequences are sent; 0: every colour becomes bright ...
  Int messagesLeft = 0;      // messages the caller has left
  Text userName;           // caller's full name ("SysOp" in a local run); the key of the tally ...
  Int recordLocking = 0;   // record locking in use (1 = yes)
  Text recordLockingText;  // record-locking line as read
  Int carrierLost = 0;     // 1 after a carrier loss that did not end the door; GetKey then ...
  Int nodeNumber = 0;      // BBS node number (1 in a local run)
  Text sfdoorsText19;      // SFDOORS.DAT line 19, carried
  Text authorCredit;       // credit text the door application sets before start-up; shown on ...
  Int pageBell = 0;        // page bell on (sysop toggle F4)
  Int pageLength = 0;      // caller's screen length in lines
  Int dataBits = 0;        // numeric value of the DOOR.SYS parity line
  Text parityText;         // parity / data-bits line as read
  Text userPassword;       // caller's password
  Text genPath;            // BBS directories given by DOOR.SYS
  Text mainPath;           // BBS directories given by DOOR.SYS
  Text pcbDatPath;         // path of the PCBOARD.DAT used
  Int printerOn = 0;       // printer toggle (sysop F3)
  Text doorName;           // the door's product name, "Marigold!"
  Text defaultProtocol;    // caller's default transfer protocol
  Text lastInput;          // text of the last input and live buffer of the line being typed
  Text tribbsText15;       // TRIBBS.SYS line 15, carried
  Text userinfoText12;     // USERINFO.DAT line 12, carried
  Long sfdoorsValue8 = 0;  // SFDOORS.DAT line 8, carried
  Text chainText6;         // CHAIN.TXT line 6, kept
  Text dropFilePath;       // full path of the drop file (door configuration file line 1, expanded)
  Int userIsSysop = 0;     // 1 when the caller is the sysop (user record 1, or a local run)
  Text chainText23;        // CHAIN.TXT line 23, kept
  Text sysopFirstName;     // door configuration file line 3
  Text sysopFlag;          // PCBoard sysop flag character
  Int cursorKeyMode = 0;   // 1: cursor keys end an input with "UP", "DOWN", "LEFT", "RIGHT"; 0 ...
  Text sysopLastName;      // door configuration file line 4
  Text configSysopName;    // sysopFirstName, one blank, sysopLastName
  Text sfdoorsText17;      // SFDOORS.DAT line 17, carried
  Int dropFileType = 0;    // drop-file type code 1 to 10
  Int minutesAllowed = 0;  // PCBoard minutes allowed; SFDOORS.DAT line 14, carried
  Text lastCallTime;       // time of the caller's previous call
  Int minutesLeftNow = 0;  // minutes the caller has left at this moment, never below 0
  Int clockMinute = 0;     // time of day in minutes after midnight, 1440 added when below ...
  Text callinfoText34;     // CALLINFO.BBS line 34, carried
  Int keyboardTimeoutSeconds =
      0;                      // seconds without a key before the caller is put out; the door ...
  Int timesOn = 0;            // number of calls the caller has made to the BBS (1 in a local run)
  Int minutesUsed = 0;        // minutes since the call started
  Long callinfoValue16 = 0;   // CALLINFO.BBS line 16, carried
  Long todayDownloadK = 0;    // kilobytes downloaded today
  Long downloadK = 0;         // total kilobytes downloaded
  Long uploadK = 0;           // total kilobytes uploaded
  Long uploads = 0;           // total number of uploads
  Text userComment;           // sysop's comment on the caller
  Int writeUserinfoBack = 0;  // 1: shutdown rewrites USERINFO.DAT itself; DoorStart sets 0
  Int userRecord = 0;         // caller's record number in the BBS user file
  Text usersFilePath;         // path of the PCBoard users file
  Text doorVersion;           // the door's version text, " v1.10"
  Text dataPhone;             // caller's business or data telephone number
  Int elapsedMinutes = 0;     // minutes the caller already used earlier today (PCBoard)
  Int helpLineShown = 0;    // 1 while the sysop help line occupies the bottom rows, 0 while the ...
  Int chatActive = 0;       // 1 while the sysop chat runs
  Text comPortText;         // port line as read ("COM1:" ...)
  Text baudText;            // DOOR.SYS rate line as read
  Int minutesInDoor = 0;    // clockMinute − doorStartMinute
  Int suppressNewline = 0;  // 1: the next GetKey ends without its closing line end
  Text graphicsMode;        // DOOR.SYS graphics line ("GR" = ANSI)
  Int hangUpRequested = 0;  // 1 when DoorExit runs its hang-up exit
  Long lastKeySeconds =
      0;                // seconds after midnight of the last keyboard activity (start of the ...
  Int minutesLeft = 0;  // minutes the caller had left when the door started (999 in a local run)
  Text userLastName;    // caller's last name (DORINFOx.DEF, GTUSER.BBS)
  Int doorStartMinute = 0;  // time the door started, minutes after midnight
  Text secondsLeftText;     // DOOR.SYS seconds-left line as read
  Int timeAdjust = 0;      // sysop's time adjustment in minutes, subtracted from the time left: ...
  Text dorinfoSysopFirst;  // sysop's first and last name from DORINFOx.DEF
  Text dorinfoSysopLast;   // sysop's first and last name from DORINFOx.DEF
  Text sysopName;          // sysop's name from DOOR.SYS
  Int literalOutput = 0;   // one-shot: the next PrintAt sends its text without interpreting ...
  Int cursorRow = 0;       // row (1 to 23) where the next output goes
  Int cursorCol = 0;       // column (1 to 80) where the next output goes
};

// The three shared texts start-up builds.
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kEscape[] = "\x1b";
inline constexpr char kBlank[] = " ";

}  // namespace tamarack
