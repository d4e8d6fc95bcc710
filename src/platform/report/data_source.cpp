// DataSource has no code of its own; this unit anchors its virtual table.
#include "platform/report/data_source.h"
