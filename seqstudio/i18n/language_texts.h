#pragma once
// Numbers of the language-file texts that the code names itself (texts that
// label a control are addressed through the control's name instead). The
// number is the text's place in English.mes and Japanese.mes.

namespace langtext {

constexpr int ValueNotWritten = 1;           // a value typed but not written
constexpr int EepromWriteComplete = 2;
constexpr int EepromProgramWriteFailed = 3;
constexpr int FileCannotBeOpened = 5;
constexpr int SaveChangesFirst = 6;          // program or patterns changed
constexpr int NotAProjectFile = 7;
constexpr int AssembleBeforeEepromWrite = 8;
constexpr int ProgramImageMissing = 9;
constexpr int ProgramIsRunning = 10;         // refused while the run timer runs
constexpr int ProgramImageNotSaved = 11;
constexpr int PatternsNotSaved = 12;
constexpr int SaveProgramFirst = 40;
constexpr int ProjectExists = 46;
constexpr int EndProgramQuestion = 47;
constexpr int StoreAsDefaultsQuestion = 82;
constexpr int CopyDefaultsQuestion = 83;
constexpr int Stopped = 215;
constexpr int RequestNotAccepted = 256;      // a service request not served within a second
constexpr int ChipDidNotTakeRequest = 257;
constexpr int OperationEnded = 258;
constexpr int FirstOperationMode = 279;      // 279..284: continuous .. timer
constexpr int OtherOperationMode = 285;
constexpr int SearchTextNotFound = 302;
constexpr int EnterValue = 351;
constexpr int EnterJumpLabel = 352;
constexpr int EnterProjectName = 357;

} // namespace langtext
