// A core source that includes a header from the spreadsheet library's folder.
#include <xlsxwriter/format.h>
