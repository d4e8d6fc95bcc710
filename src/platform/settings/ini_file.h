// A Windows-style INI file (the workstation's dat.ini), every write reaching the disk at once.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace settings {

// Sections and keys are matched without regard to case and to blanks around them, as the INI
// routines of the desktop platform do. A missing file or key gives the reader's default.
// Booleans are written 1/0; a value with leading or trailing blanks is written in double
// quotes so that it reads back unchanged; ';' inside a value is kept (only a line starting
// with ';' is a comment). Each write re-reads the file (another reader may have written to
// it), changes the one key and saves the whole file atomically. The file is written in UTF-8;
// one in Windows-1251 (from an older workstation) is read too.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // A value that is not a decimal (or 0x hexadecimal) integer gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Reads a whole number the way the platform does: "1"/"0" or any integer (non-zero is
    // true); anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const; // key names, in file order
    // Key/value pairs of a section, in file order.
    QVector<QPair<QString, QString>> readSectionValues(const QString& section) const;
    void eraseSection(const QString& section);
    // Replaces a whole section with the given pairs in one write.
    void writeSection(const QString& section, const QVector<QPair<QString, QString>>& values);
    void deleteKey(const QString& section, const QString& key);
    // Sets several keys of a section in one write; its other keys are kept. With quoted, every
    // value is written enclosed in double quotes, so texts keep their blanks and quotes exactly.
    void writeValues(const QString& section, const QVector<QPair<QString, QString>>& values,
                     bool quoted = false);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    QVector<Section> load() const;
    void save(const QVector<Section>& sections);
    static int findSection(const QVector<Section>& sections, const QString& name);
    static int findEntry(const Section& section, const QString& key);

    QString m_path;
};

} // namespace settings
