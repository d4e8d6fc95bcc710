// Where the workstation's files are: dat.ini, the report templates and the logo, the contract
// templates, and the files shipped with the program that are only read.
#pragma once

#include <QString>

namespace settings {

// Two layouts.
//  - Beside the executable (a build folder or a portable copy whose folder can be written):
//    dat.ini, report/ and "Doс"/ lie in the executable's folder and are used there.
//  - Per user (installed under a prefix, or a portable copy on a folder that cannot be written):
//    the program's own files are read from the shipped folder (share/korvel beside bin/, or the
//    executable's folder), and what the workstation writes lives in the user's folders:
//    dat.ini in <config home>/korvel, report/ and "Doс"/ in <data home>/korvel, copied there
//    from the shipped folder (prepare()).
class AppPaths {
public:
    enum class Layout { BesideExecutable, PerUser };

    // The choice for an executable in `executableDir`, the folder's writability given.
    // `configHome` and `dataHome` are the user's folders (~/.config and ~/.local/share).
    static AppPaths choose(const QString& executableDir, bool executableDirWritable,
                           const QString& configHome, const QString& dataHome);
    // The choice for the running program: its folder, tried for writing, and the user's folders
    // as the desktop names them (XDG_CONFIG_HOME, XDG_DATA_HOME, else under HOME).
    static AppPaths forThisProgram();

    // The folder of the running program, where its companions (korvel, korvelctl, korvel-restore)
    // lie too: bin/ of the prefix when installed, the build's bin/ in a build.
    static QString programsDir();

    // Whether a file can be created in the folder (tried, not guessed from permission bits, so
    // that a read-only file system counts too).
    static bool isWritableFolder(const QString& dir);

    Layout layout() const { return m_layout; }
    // The files shipped with the program, only read: the originals of report/ and "Doс"/, the
    // word-processor bridge in office/, the help in help/.
    const QString& shippedDir() const { return m_shippedDir; }
    // The folder that holds the workstation's report/ and "Doс"/ (read and written).
    const QString& dataDir() const { return m_dataDir; }
    const QString& iniPath() const { return m_iniPath; }

    QString reportDir() const;
    QString contractDir() const;
    QString contractTemplatePath() const; // "Doс/1.dot"
    QString officeBridgePath() const;     // office/korvel_office.py of the shipped folder

    // Per user: copies each shipped file of report/ and "Doс"/ that the user's folder lacks (all
    // of them on the first start; a template or logo the user changed is kept). Beside the
    // executable there is nothing to copy. False, with the folder or file and the reason in
    // `error`, when something could not be copied.
    bool prepare(QString* error = nullptr) const;

private:
    Layout m_layout = Layout::BesideExecutable;
    QString m_shippedDir;
    QString m_dataDir;
    QString m_iniPath;
};

} // namespace settings
