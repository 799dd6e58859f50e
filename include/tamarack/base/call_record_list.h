// The call record's fields, one row each in declared order: TAMARACK_FIELD(type, name, start).
// The struct (call_record.h) and the table of fields by name (call_record_fields.h) are both
// expanded from this list; a field is added, moved or removed here and nowhere else.
// No include guard: an includer defines TAMARACK_FIELD, includes this file, then undefines it.
// "Carried" lines are read and written back as read; "kept" lines are read only.

// Line 11 of USERINFO.DAT, carried.
TAMARACK_FIELD(Int, userinfoValue11, 0)
// Line 5 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText5, {})
// The caller's alias.
TAMARACK_FIELD(Text, userAlias, {})
// The caller's PCBoard download allowance in bytes.
TAMARACK_FIELD(Long, downloadBytesAllowed, 0)
// Line 32 of CALLINFO.BBS, carried.
TAMARACK_FIELD(Text, callinfoText32, {})
// Line 10 of SFDOORS.DAT, carried; "TRUE" there means the caller's terminal takes ANSI.
TAMARACK_FIELD(Text, sfdoorsText10, {})
// The ANSI-supported line as read (DOOR.SYS, USERINFO.DAT).
TAMARACK_FIELD(Text, ansiSupportedText, {})
// 1: a lost carrier ends the door through DoorExit; 0: the line is closed and the door goes on
// as a local call, with carrierLost and localMode set to 1. DoorStart sets 1.
TAMARACK_FIELD(Int, exitOnCarrierLoss, 0)
// Line 13 of USERINFO.DAT, carried.
TAMARACK_FIELD(Int, userinfoValue13, 0)
// The connect rate as text ("2400", "9600", ...); exactly "LOCAL" marks a local call, and
// start-up sets localMode from it.
TAMARACK_FIELD(Text, connectRate, {})
// The rate between the computer and the modem as text; "LOCAL" in a local run.
TAMARACK_FIELD(Text, lockedRate, {})
// The connect-rate line as read (DORINFOx.DEF, CHAIN.TXT).
TAMARACK_FIELD(Text, baudLineText, {})
// The caller's default colour (DOOR.SYS).
TAMARACK_FIELD(Int, defaultColor, 0)
// Line 9 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText9, {})
// The name of the BBS program the door returns to (line 2 of the door configuration file).
TAMARACK_FIELD(Text, bbsName, {})
// The name of the board as the drop file gives it.
TAMARACK_FIELD(Text, boardName, {})
// The caller's birth date as text.
TAMARACK_FIELD(Text, birthDate, {})
// The caller alarm (the sysop's F7 toggles it).
TAMARACK_FIELD(Int, callerAlarm, 0)
// The path of the PCBoard caller log.
TAMARACK_FIELD(Text, callerLogPath, {})
// Line 4 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText4, {})
// The PCBoard node chat status character.
TAMARACK_FIELD(Text, nodeChatStatus, {})
// Where the caller calls from.
TAMARACK_FIELD(Text, userCity, {})
// Line 9 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText9, {})
// Line 9 of USERINFO.DAT, carried.
TAMARACK_FIELD(Text, userinfoText9, {})
// The serial port number, 1 to 4; 0 when there is no serial line.
TAMARACK_FIELD(Int, comPort, 0)
// The conferences the caller is registered in.
TAMARACK_FIELD(Text, conferences, {})
// Line 28 of CALLINFO.BBS, carried; "LOCAL" there makes the call local.
TAMARACK_FIELD(Text, callinfoText28, {})
// The caller's daily download limit in kilobytes.
TAMARACK_FIELD(Long, dailyDownloadLimitK, 0)
// Line 27 of CALLINFO.BBS or line 3 of USERINFO.DAT, carried.
TAMARACK_FIELD(Text, callinfoText27, {})
// Line 18 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText18, {})
// -1: everything sent to the caller is also shown on the local screen, under the status bar;
// 0: the local screen is off (the sysop's F9 toggles it).
TAMARACK_FIELD(Int, localDisplay, 0)
// Line 25 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Long, sfdoorsValue25, 0)
// The number of files the caller downloaded today.
TAMARACK_FIELD(Long, todayFiles, 0)
// Line 17 of USERINFO.DAT, carried.
TAMARACK_FIELD(Long, userinfoValue17, 0)
// Line 18 of USERINFO.DAT, carried.
TAMARACK_FIELD(Long, userinfoValue18, 0)
// Line 16 of USERINFO.DAT, carried; the hang-up exit sets it to "Y".
TAMARACK_FIELD(Text, userinfoText16, {})
// Line 36 of CALLINFO.BBS or line 14 of USERINFO.DAT, carried.
TAMARACK_FIELD(Text, callinfoText36, {})
// The number of doors the caller has opened (DOOR.SYS).
TAMARACK_FIELD(Int, doorsOpened, 0)
// The optional last line of DORINFOx.DEF or SFDOORS.DAT, written back when present.
TAMARACK_FIELD(Text, trailingLineText, {})
// The caller's total number of downloads.
TAMARACK_FIELD(Long, downloads, 0)
// Nonzero for an error-correcting connection: 1 or -1 for yes, depending on the drop file it
// came from.
TAMARACK_FIELD(Int, errorCorrecting, 0)
// Line 10 of CALLINFO.BBS or line 7 of USERINFO.DAT, carried.
TAMARACK_FIELD(Text, callinfoText10, {})
// The time of the next BBS event.
TAMARACK_FIELD(Text, eventTime, {})
// The conference the caller left for the door.
TAMARACK_FIELD(Text, currentConference, {})
// The caller's expert-mode setting as text.
TAMARACK_FIELD(Text, expertMode, {})
// The date the caller's account expires.
TAMARACK_FIELD(Text, expirationDate, {})
// Line 16 of SFDOORS.DAT times 60; it is written back divided by 60.
TAMARACK_FIELD(Long, sfdoorsValue16, 0)
// The caller's first name: from the drop file, else the part of userName before its first
// blank.
TAMARACK_FIELD(Text, userFirstName, {})
// Line 18 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText18, {})
// Line 17 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText17, {})
// Line 7 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText7, {})
// -1: the caller's terminal takes ANSI sequences (cursor positioning, screen clearing);
// otherwise the caller gets plain text, and a form feed to clear the screen.
TAMARACK_FIELD(Int, ansiCapable, 0)
// The caller's home telephone number.
TAMARACK_FIELD(Text, homePhone, {})
// The IRQ number given on the command line (0 = the driver's default for the port); it has no
// effect on Linux.
TAMARACK_FIELD(Int, comIrq, 0)
// The PCBoard language extension (4 characters).
TAMARACK_FIELD(Text, languageExt, {})
// Line 10 of USERINFO.DAT, carried.
TAMARACK_FIELD(Int, userinfoValue10, 0)
// Line 23 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText23, {})
// Line 22 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText22, {})
// Line 24 of CALLINFO.BBS, carried.
TAMARACK_FIELD(Text, callinfoText24, {})
// The date of the caller's previous call, in the form of its drop file.
TAMARACK_FIELD(Text, lastCallDate, {})
// The last-call line of CALLINFO.BBS as read.
TAMARACK_FIELD(Text, lastCallDateText, {})
// The date of the caller's last new-files scan.
TAMARACK_FIELD(Text, lastScanDate, {})
// The caller's security level; the sysop's level keys change it by 1.
TAMARACK_FIELD(Long, securityLevel, 0)
// 1 when the call is local (no serial line): DoorStart sets it from connectRate, and a carrier
// loss that does not end the door sets it too; 0 while a caller is on the line.
TAMARACK_FIELD(Int, localMode, 0)
// Line 19 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText19, {})
// The time the call began, in the form HH:MM.
TAMARACK_FIELD(Text, callStartTime, {})
// callStartTime as minutes after midnight (hours x 60 + minutes).
TAMARACK_FIELD(Int, callStartMinute, 0)
// The logon time in seconds after midnight (CHAIN.TXT, SFDOORS.DAT).
TAMARACK_FIELD(Long, logonSeconds, 0)
// The call-start line as read (CALLINFO.BBS, USERINFO.DAT).
TAMARACK_FIELD(Text, callStartText, {})
// Line 20 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText20, {})
// The most files the caller may download in a day.
TAMARACK_FIELD(Int, dailyFileLimit, 0)
// The caller's time credits in minutes.
TAMARACK_FIELD(Int, timeCredits, 0)
// The error-correction line of CALLINFO.BBS; "MNP" in it makes errorCorrecting -1.
TAMARACK_FIELD(Text, errorCorrectionText, {})
// -1: colour sequences are sent; 0: the caller's text goes without colour, and every colour
// set becomes bright white on black.
TAMARACK_FIELD(Int, ansiOn, 0)
// The number of messages the caller has left.
TAMARACK_FIELD(Int, messagesLeft, 0)
// The caller's full name ("SysOp" in a local run); Marigold! keys its tally and its exclusion
// list on it.
TAMARACK_FIELD(Text, userName, {})
// Record locking is in use (1 = yes).
TAMARACK_FIELD(Int, recordLocking, 0)
// The record-locking line as read.
TAMARACK_FIELD(Text, recordLockingText, {})
// 1 after a carrier loss that did not end the door; GetKey then returns at once, and a chat
// ends.
TAMARACK_FIELD(Int, carrierLost, 0)
// The BBS node number (1 in a local run).
TAMARACK_FIELD(Int, nodeNumber, 0)
// Line 19 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText19, {})
// The credit text the door application sets before start-up; the sysop's Ctrl-Right shows it
// on the local screen's top row.
TAMARACK_FIELD(Text, authorCredit, {})
// The page bell (the sysop's F4 toggles it).
TAMARACK_FIELD(Int, pageBell, 0)
// The caller's screen length in lines.
TAMARACK_FIELD(Int, pageLength, 0)
// The numeric value of the DOOR.SYS parity line.
TAMARACK_FIELD(Int, dataBits, 0)
// The parity and data-bits line as read.
TAMARACK_FIELD(Text, parityText, {})
// The caller's password.
TAMARACK_FIELD(Text, userPassword, {})
// The BBS's GEN directory as DOOR.SYS gives it.
TAMARACK_FIELD(Text, genPath, {})
// The BBS's MAIN directory as DOOR.SYS gives it.
TAMARACK_FIELD(Text, mainPath, {})
// The path of the PCBOARD.DAT used.
TAMARACK_FIELD(Text, pcbDatPath, {})
// The printer toggle (the sysop's F3 toggles it).
TAMARACK_FIELD(Int, printerOn, 0)
// The door's product name, "Marigold!".
TAMARACK_FIELD(Text, doorName, {})
// The caller's default transfer protocol.
TAMARACK_FIELD(Text, defaultProtocol, {})
// The text of the last input, and the live buffer of the line being typed.
TAMARACK_FIELD(Text, lastInput, {})
// Line 15 of TRIBBS.SYS, carried.
TAMARACK_FIELD(Text, tribbsText15, {})
// Line 12 of USERINFO.DAT, carried.
TAMARACK_FIELD(Text, userinfoText12, {})
// Line 8 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Long, sfdoorsValue8, 0)
// Line 6 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText6, {})
// The full path of the drop file (line 1 of the door configuration file, expanded).
TAMARACK_FIELD(Text, dropFilePath, {})
// 1 when the caller is the sysop (user record 1, or a local run).
TAMARACK_FIELD(Int, userIsSysop, 0)
// Line 23 of CHAIN.TXT, kept.
TAMARACK_FIELD(Text, chainText23, {})
// The sysop's first name (line 3 of the door configuration file).
TAMARACK_FIELD(Text, sysopFirstName, {})
// The PCBoard sysop flag character (the sysop's Alt-X and Alt-N set it).
TAMARACK_FIELD(Text, sysopFlag, {})
// 1: cursor keys end an input with "UP", "DOWN", "LEFT" or "RIGHT", and the sysop's time and
// level keys move to PgUp, PgDn, Ins and Del; 0: the arrows are the sysop's time and level
// keys. DoorStart sets 0.
TAMARACK_FIELD(Int, cursorKeyMode, 0)
// The sysop's last name (line 4 of the door configuration file).
TAMARACK_FIELD(Text, sysopLastName, {})
// sysopFirstName, one blank, sysopLastName.
TAMARACK_FIELD(Text, configSysopName, {})
// Line 17 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Text, sfdoorsText17, {})
// The drop-file type code, 1 to 10.
TAMARACK_FIELD(Int, dropFileType, 0)
// The minutes PCBoard allows the caller; line 14 of SFDOORS.DAT, carried.
TAMARACK_FIELD(Int, minutesAllowed, 0)
// The time of the caller's previous call.
TAMARACK_FIELD(Text, lastCallTime, {})
// The minutes the caller has left at this moment, never below 0.
TAMARACK_FIELD(Int, minutesLeftNow, 0)
// The time of day in minutes after midnight, with 1440 added once the clock has passed
// midnight since the door started (when it would be below doorStartMinute).
TAMARACK_FIELD(Int, clockMinute, 0)
// Line 34 of CALLINFO.BBS, carried.
TAMARACK_FIELD(Text, callinfoText34, {})
// The seconds without a key before the caller is put out; the door application sets it before
// start-up, and anything below 60 counts as 300.
TAMARACK_FIELD(Int, keyboardTimeoutSeconds, 0)
// The number of calls the caller has made to the BBS (1 in a local run).
TAMARACK_FIELD(Int, timesOn, 0)
// The minutes since the call started.
TAMARACK_FIELD(Int, minutesUsed, 0)
// Line 16 of CALLINFO.BBS, carried.
TAMARACK_FIELD(Long, callinfoValue16, 0)
// The kilobytes the caller downloaded today.
TAMARACK_FIELD(Long, todayDownloadK, 0)
// The caller's total kilobytes downloaded.
TAMARACK_FIELD(Long, downloadK, 0)
// The caller's total kilobytes uploaded.
TAMARACK_FIELD(Long, uploadK, 0)
// The caller's total number of uploads.
TAMARACK_FIELD(Long, uploads, 0)
// The sysop's comment on the caller.
TAMARACK_FIELD(Text, userComment, {})
// 1: shutdown rewrites USERINFO.DAT itself; DoorStart sets 0.
TAMARACK_FIELD(Int, writeUserinfoBack, 0)
// The caller's record number in the BBS user file.
TAMARACK_FIELD(Int, userRecord, 0)
// The path of the PCBoard users file.
TAMARACK_FIELD(Text, usersFilePath, {})
// The door's version text, " v1.10".
TAMARACK_FIELD(Text, doorVersion, {})
// The caller's business or data telephone number.
TAMARACK_FIELD(Text, dataPhone, {})
// The minutes the caller already used earlier today (PCBoard).
TAMARACK_FIELD(Int, elapsedMinutes, 0)
// 1 while the sysop's help line occupies the bottom rows, 0 while the status bar does.
TAMARACK_FIELD(Int, helpLineShown, 0)
// 1 while the sysop's chat runs.
TAMARACK_FIELD(Int, chatActive, 0)
// The port line as read ("COM1:", ...).
TAMARACK_FIELD(Text, comPortText, {})
// The rate line of DOOR.SYS as read.
TAMARACK_FIELD(Text, baudText, {})
// clockMinute - doorStartMinute: the minutes spent in the door.
TAMARACK_FIELD(Int, minutesInDoor, 0)
// 1: the next GetKey ends without its closing line end.
TAMARACK_FIELD(Int, suppressNewline, 0)
// The graphics line as read (in DOOR.SYS, "GR" means ANSI).
TAMARACK_FIELD(Text, graphicsMode, {})
// 1 when DoorExit runs its hang-up exit.
TAMARACK_FIELD(Int, hangUpRequested, 0)
// The seconds after midnight of the last keyboard activity; an input sets it to its own start,
// so the idle time counts from there until a key comes.
TAMARACK_FIELD(Long, lastKeySeconds, 0)
// The minutes the caller had left when the door started (999 in a local run).
TAMARACK_FIELD(Int, minutesLeft, 0)
// The caller's last name (DORINFOx.DEF, GTUSER.BBS).
TAMARACK_FIELD(Text, userLastName, {})
// The time the door started, in minutes after midnight.
TAMARACK_FIELD(Int, doorStartMinute, 0)
// The seconds-left line of DOOR.SYS as read.
TAMARACK_FIELD(Text, secondsLeftText, {})
// The sysop's time adjustment in minutes, subtracted from the time left: each press of the
// sysop's key for more time takes 5 off it, each press of the key for less adds 5.
TAMARACK_FIELD(Int, timeAdjust, 0)
// The sysop's first name from DORINFOx.DEF.
TAMARACK_FIELD(Text, dorinfoSysopFirst, {})
// The sysop's last name from DORINFOx.DEF.
TAMARACK_FIELD(Text, dorinfoSysopLast, {})
// The sysop's name from DOOR.SYS.
TAMARACK_FIELD(Text, sysopName, {})
// One-shot: the next PrintAt sends its text without interpreting colour markers (echoed input,
// restored screens), and clears the flag.
TAMARACK_FIELD(Int, literalOutput, 0)
// The row (1 to 23) where the next output goes.
TAMARACK_FIELD(Int, cursorRow, 0)
// The column (1 to 80) where the next output goes.
TAMARACK_FIELD(Int, cursorCol, 0)
// Line 1 of DOOR32.SYS: how the board says the caller is connected (0 local, 1 serial, 2
// telnet), as written; boards write 0 for callers on line too, so it is no sign of a local call.
TAMARACK_FIELD(Int, door32CommType, 0)
// Line 2 of DOOR32.SYS: the descriptor of the caller's connection that the board hands over
// (a socket or a terminal), or 0 or -1 when there is none.
TAMARACK_FIELD(Long, door32Handle, 0)
