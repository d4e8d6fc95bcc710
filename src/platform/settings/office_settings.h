// The workstation's settings of the word processor.
#pragma once

namespace settings {

class WorkstationSettings;

// How long, in seconds, a command waits for LibreOffice before it ends it: dat.ini, section
// "Office", key "AnswerTimeout" (1 to 3600). Absent or not such a number: `byDefault`.
int officeAnswerTimeoutSeconds(const WorkstationSettings& settings, int byDefault);

} // namespace settings
