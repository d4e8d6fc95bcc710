// ResultDataSource is defined inline; this unit keeps one object file per class.
#include "platform/report/result_data_source.h"
