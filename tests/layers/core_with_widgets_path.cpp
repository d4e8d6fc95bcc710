// A core source that reaches for QtWidgets by the module's path.
#include <QtWidgets/QDialog>
