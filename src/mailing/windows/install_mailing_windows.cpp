#include "mailing/windows/install_mailing_windows.h"
