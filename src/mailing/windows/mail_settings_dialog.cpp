#include "mailing/windows/mail_settings_dialog.h"
