// Where the workstation's manual (HTML pages shipped with the program) lies.
#pragma once

#include <QString>
#include <QStringList>

namespace accessories {

// The manual's first page, in the order looked for: "help/index.html" beside the executable (the
// build and a copied installation), then "../share/korvel/help/index.html" (an installation
// under a prefix).
QStringList manualCandidates(const QString& applicationDir);
// The first candidate that exists; empty when none does.
QString findManual(const QString& applicationDir);
// The manual's page that tells of a window, by the window's object name ("TForm17" is told of
// in "payments.html"); "index.html" for a window the manual has no page of.
QString manualPageOf(const QString& windowName);

} // namespace accessories
