// The logo printed on the notices: foto.jpg of the workstation's report folder.
#pragma once

#include <QString>

namespace shell {

// Finds and replaces the logo file. Replacing writes the chosen picture beside the old logo
// first and only then puts it in its place, so a failed copy leaves the old logo whole.
class LogoFile {
public:
    explicit LogoFile(QString reportDir);

    QString path() const;
    bool exists() const;
    // Makes the logo a copy of the given file; false when it could not be copied (the old logo,
    // if any, is then unchanged). Choosing the logo file itself changes nothing and succeeds.
    bool replaceWith(const QString& source) const;

private:
    QString m_reportDir;
};

} // namespace shell
