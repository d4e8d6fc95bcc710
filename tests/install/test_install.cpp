// The installed workstation: installed into a temporary prefix that is then made read-only, it
// starts from there with a fresh home, keeps its settings and its copies of the templates under
// that home and writes nothing into the prefix.
#include "tests/support/test_database.h"

#include "platform/settings/ini_file.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every file and folder below a folder, with its size, for telling whether anything changed.
QStringList listing(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(root).relativeFilePath(it.filePath()) + QLatin1Char(' ') +
                   QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a program to its end; the exit code, or -1 when it did not end normally within the time.
int run(QProcess& p, const QString& program, const QStringList& args, int timeoutMs) {
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_prefix;

    QString share() const { return m_prefix + QStringLiteral("/share/korvel"); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_prefix = m_dir.filePath(QStringLiteral("prefix"));
        QProcess install;
        const int code = run(install, QStringLiteral(KORVEL_CMAKE_COMMAND),
                             {QStringLiteral("--install"), QStringLiteral(KORVEL_BUILD_DIR),
                              QStringLiteral("--prefix"), m_prefix},
                             120000);
        QVERIFY2(code == 0, install.readAll().constData());
    }

    void cleanupTestCase() {
        // Writable again, so that the temporary folder can be removed.
        QProcess chmod;
        run(chmod, QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), m_dir.path()},
            30000);
    }

    // The desktop entry starts the installed program and shows the installed icon.
    void desktopEntryNamesInstalledProgramAndIcon() {
        const QString entry =
            QString::fromUtf8(readFile(m_prefix + "/share/applications/org.korvel.Korvel.desktop"));
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        const QStringList lines = entry.split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Exec=korvel")));
        QVERIFY(lines.contains(QStringLiteral("Icon=korvel")));
        QVERIFY(lines.contains(QStringLiteral("Name=Корвел")));
        QVERIFY(QFileInfo(m_prefix + "/bin/korvel").isExecutable());
        QVERIFY(QFileInfo(m_prefix + "/share/icons/hicolor/scalable/apps/korvel.svg").isFile());
    }

    // Started from a read-only prefix with an empty home: the register is reached through the
    // korvel service of ~/.pg_service.conf, the shipped templates are copied into
    // ~/.local/share/korvel, the settings written at shutdown land in ~/.config/korvel/dat.ini,
    // and the prefix is left as it was.
    void startsFromReadOnlyPrefixWithSettingsInHome() {
        testsupport::TestDatabase database;
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        // The server, user and password the tests' own service resolves to.
        const db::ConnectionSettings server = database.connect()->connectedSettings();
        QFile service(home + QStringLiteral("/.pg_service.conf"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(QStringLiteral("[korvel]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\npassword=%5\n")
                          .arg(server.host)
                          .arg(server.port)
                          .arg(server.database, server.user, server.password)
                          .toUtf8());
        service.close();

        QProcess chmod;
        QCOMPARE(run(chmod, QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), m_prefix},
                     30000),
                 0);
        const QStringList before = listing(m_prefix);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "PGSERVICEFILE", "PGSERVICE", "PGDATABASE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVEL_QUIT_AT_LOGIN"), QStringLiteral("1"));
        QProcess korvel;
        korvel.setProcessEnvironment(env);
        korvel.setWorkingDirectory(home);
        const int code = run(korvel, m_prefix + QStringLiteral("/bin/korvel"), {}, 60000);
        QVERIFY2(code == 0, korvel.readAll().constData());

        const QString data = home + QStringLiteral("/.local/share/korvel");
        for (const QString& file :
             {QStringLiteral("/report/Квитанция.fr3"), QStringLiteral("/report/двойные/Квитанция.fr3"),
              QStringLiteral("/report/foto.jpg"), QStringLiteral("/Doс/1.dot")}) {
            QVERIFY2(QFileInfo::exists(data + file), qPrintable(file));
            QCOMPARE(readFile(data + file), readFile(share() + file));
            QVERIFY(QFileInfo(data + file).permissions() & QFileDevice::WriteOwner);
        }
        const settings::IniFile ini(home + QStringLiteral("/.config/korvel/dat.ini"));
        QVERIFY(QFileInfo::exists(ini.path()));
        QVERIFY(ini.valueExists(QStringLiteral("Form2"), QStringLiteral("Form2height")));
        QCOMPARE(listing(m_prefix), before);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
