#include "mailing/windows/mailing_window.h"
