// A headless LibreOffice of the test's own, on a pipe named after the test process, ended when
// the test is done.
#pragma once

#include "platform/office/word_processor.h"

#include <QCoreApplication>
#include <QDir>

namespace testsupport {

inline office::OfficeOptions testOfficeOptions() {
    office::OfficeOptions o = office::OfficeOptions::defaults();
    o.pipeName = QStringLiteral("korvel_test_office_%1").arg(QCoreApplication::applicationPid());
    o.profileDir = QDir::tempPath() + QStringLiteral("/") + o.pipeName + QStringLiteral("_profile");
    o.headless = true;
    return o;
}

// Ends the test's LibreOffice and removes its profile.
inline void endTestOffice(const office::OfficeOptions& o) {
    office::WordProcessor(o).quit();
    QDir(o.profileDir).removeRecursively();
}

} // namespace testsupport
