/*
 * Keeps an INI file as an ordered list of sections, each an ordered list of key/value entries.
 * Every reader calls load(), which parses bytes held in a process-wide cache keyed by absolute
 * path. Every writer loads, changes the list and calls save(), which writes the whole file anew
 * and refreshes the cache. Values are stored with their quotes and unquoted on the way out. Failed
 * writes go to one handler for the whole process.
 */
#include "platform/settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>

namespace settings {

namespace {

// Parsed files shared by every IniFile object of the process, so that the many readers of
// one dat.ini do not each parse it again. An entry is used only while the file's size and
// modification time are the ones it was read with; writes through any object replace it.
struct CachedFile {
    // -1 matches no real size, so a new entry always makes load() read the file.
    qint64 size = -1;
    QDateTime modified;
    QByteArray content;
};

QHash<QString, CachedFile>& cache() {
    static QHash<QString, CachedFile> c;
    return c;
}

IniFile::WriteFailureHandler& writeFailureHandler() {
    static IniFile::WriteFailureHandler h;
    return h;
}

// Tells the handler of the first failed write of a file; later ones of the same file are quiet.
void reportWriteFailure(const QString& path, const QString& reason) {
    // The set is never cleared, so after one failure the path stays quiet for the rest of the
    // process, even if a later write fails for another reason.
    static QSet<QString> reported;
    if (reported.contains(path))
        return;
    reported.insert(path);
    if (writeFailureHandler())
        writeFailureHandler()(path, reason);
    else
        qWarning("cannot write the settings file %s: %s", qPrintable(path), qPrintable(reason));
}

QString unquote(const QString& value) {
    const QString v = value.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

// The value is wrapped when trimming would change it or when it already starts and ends with a
// quote, so that unquote() gives it back. A value with a leading blank is stored in quotes and
// unquote() strips only those. A value already in quotes, "a", is stored as ""a"" and reads back
// as "a".
QString quoteIfNeeded(const QString& value) {
    if (value != value.trimmed() ||
        (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// The file is UTF-8; one written by an older Windows workstation is Windows-1251, which is read
// as such when the bytes are not valid UTF-8 (Cyrillic in Windows-1251 never is).
QString decode(const QByteArray& bytes) {
    // The decoder remembers any invalid sequence, so one hasError() after the pass judges the
    // whole buffer.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? cp1251(bytes) : QString::fromUtf8(bytes);
}

bool parseInteger(const QString& text, int* out) {
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    // Hexadecimal goes through an unsigned parse, with the prefix matched without case: "0x1F" and
    // "0X1f" both give 31.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = int(t.mid(2).toUInt(&ok, 16));
    else
        v = t.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

// The path is made absolute once, so a relative and an absolute spelling of one file share a cache
// entry and a failure report.
IniFile::IniFile(QString path) : m_path(QFileInfo(path).absoluteFilePath()) {}

void IniFile::setWriteFailureHandler(WriteFailureHandler handler) {
    writeFailureHandler() = std::move(handler);
}

// Probes writing without changing the file. It makes the folder, opens a sibling temporary file
// like the one a save uses (removed when scratch is destroyed), and opens an existing file for
// read-write, which does not truncate it. Any failure is reported and gives false.
bool IniFile::checkWritable() {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        reportWriteFailure(m_path, QStringLiteral("не удалось создать папку %1").arg(folder));
        return false;
    }
    // A save writes a new file beside the old one and renames it into place.
    QTemporaryFile scratch(m_path + QStringLiteral(".XXXXXX"));
    if (!scratch.open()) {
        reportWriteFailure(m_path, scratch.errorString());
        return false;
    }
    QFile file(m_path);
    if (file.exists() && !file.open(QIODevice::ReadWrite)) {
        reportWriteFailure(m_path, file.errorString());
        return false;
    }
    return true;
}

QVector<IniFile::Section> IniFile::load() const {
    QVector<Section> sections;
    const QFileInfo info(m_path);
    if (!info.exists())
        return sections;
    // operator[] adds a default entry for a path seen the first time; its size of -1 forces the
    // read below.
    CachedFile& cached = cache()[m_path];
    if (cached.size != info.size() || cached.modified != info.lastModified()) {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return sections;
        cached.content = f.readAll();
        cached.size = info.size();
        cached.modified = info.lastModified();
    }
    // Trimming each line after the split on '\n' also drops the '\r' of CRLF line ends.
    const QStringList lines = decode(cached.content).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // Lines before the first header are dropped, and a later save() does not write them back.
        if (sections.isEmpty())
            continue;
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq <= 0)
            continue;
        // Only the key is trimmed; blanks after '=' stay in the value until unquote(). A repeated
        // section name becomes a second Section, which findSection() never returns but save()
        // writes back.
        sections.back().entries.push_back({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return sections;
}

// Sections are separated by a blank line and entries are written as held, quotes included; a file
// read as Windows-1251 is written back in UTF-8.
void IniFile::save(const QVector<Section>& sections) {
    QByteArray out;
    for (const Section& s : sections) {
        if (!out.isEmpty())
            out += "\n";
        out += '[' + s.name.toUtf8() + "]\n";
        for (const Entry& e : s.entries)
            out += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
    }
    // A write that changes nothing (the close of a window whose layout stayed as it was read) does
    // not rewrite and flush the file to the disk again.
    const QFileInfo before(m_path);
    const auto known = cache().constFind(m_path);
    // The write is skipped only when the cache still describes the file on disk (same size and
    // time) and its bytes equal the new ones. A file changed by another process is written even if
    // the text matches.
    if (before.exists() && known != cache().cend() && known->size == before.size() &&
        known->modified == before.lastModified() && known->content == out)
        return;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        reportWriteFailure(m_path, f.errorString());
        return;
    }
    f.write(out);
    if (!f.commit()) {
        reportWriteFailure(m_path, f.errorString());
        return;
    }
    const QFileInfo info(m_path);
    // The stat is taken after the rename, so the next load() reuses these bytes without reading
    // the file.
    cache()[m_path] = CachedFile{info.size(), info.lastModified(), out};
}

int IniFile::findSection(const QVector<Section>& sections, const QString& name) {
    const QString n = name.trimmed();
    for (int i = 0; i < sections.size(); ++i)
        if (sections[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::findEntry(const Section& section, const QString& key) {
    const QString k = key.trimmed();
    for (int i = 0; i < section.entries.size(); ++i)
        if (section.entries[i].key.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const QVector<Section> sections = load();
    const int s = findSection(sections, section);
    if (s < 0)
        return def;
    const int e = findEntry(sections[s], key);
    return e < 0 ? def : unquote(sections[s].entries[e].value);
}

// A missing key gives an empty string, which does not parse: missing gives def, "0x10" gives 16,
// "12a" gives def.
int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    int v = def;
    return parseInteger(readString(section, key, QString()), &v) ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    int v = 0;
    return parseInteger(readString(section, key, QString()), &v) ? v != 0 : def;
}

// A new section goes at the file's end and a new key at its section's end; an existing key keeps
// its spelling and only its value changes.
void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    QVector<Section> sections = load();
    int s = findSection(sections, section);
    if (s < 0) {
        sections.push_back({section.trimmed(), {}});
        s = int(sections.size()) - 1;
    }
    // Line breaks cannot live in a line-based file; they are kept as blanks.
    QString v = value;
    v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const int e = findEntry(sections[s], key);
    if (e < 0)
        sections[s].entries.push_back({key.trimmed(), quoteIfNeeded(v)});
    else
        sections[s].entries[e].value = quoteIfNeeded(v);
    save(sections);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(load(), section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const QVector<Section> sections = load();
    const int s = findSection(sections, section);
    return s >= 0 && findEntry(sections[s], key) >= 0;
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    for (const auto& pair : readSectionValues(section))
        keys << pair.first;
    return keys;
}

QVector<QPair<QString, QString>> IniFile::readSectionValues(const QString& section) const {
    QVector<QPair<QString, QString>> out;
    const QVector<Section> sections = load();
    const int s = findSection(sections, section);
    if (s >= 0)
        for (const Entry& e : sections[s].entries)
            out.push_back({e.key, unquote(e.value)});
    return out;
}

void IniFile::eraseSection(const QString& section) {
    QVector<Section> sections = load();
    const int s = findSection(sections, section);
    if (s < 0)
        return;
    sections.remove(s);
    save(sections);
}

void IniFile::writeSection(const QString& section, const QVector<QPair<QString, QString>>& values) {
    QVector<Section> sections = load();
    int s = findSection(sections, section);
    if (s < 0) {
        sections.push_back({section.trimmed(), {}});
        s = int(sections.size()) - 1;
    }
    sections[s].entries.clear();
    for (const auto& pair : values)
        sections[s].entries.push_back({pair.first.trimmed(), quoteIfNeeded(pair.second)});
    save(sections);
}

// With quoted, each value gets its own pair of quotes even if it holds quotes: a"b is stored as
// "a"b" and reads back as a"b. A key given twice ends with the later value, since the second
// lookup finds the entry the first one added.
void IniFile::writeValues(const QString& section, const QVector<QPair<QString, QString>>& values,
                          bool quoted) {
    QVector<Section> sections = load();
    int s = findSection(sections, section);
    if (s < 0) {
        sections.push_back({section.trimmed(), {}});
        s = int(sections.size()) - 1;
    }
    for (const auto& pair : values) {
        QString v = pair.second;
        v.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        v = quoted ? QLatin1Char('"') + v + QLatin1Char('"') : quoteIfNeeded(v);
        const int e = findEntry(sections[s], pair.first);
        if (e < 0)
            sections[s].entries.push_back({pair.first.trimmed(), v});
        else
            sections[s].entries[e].value = v;
    }
    save(sections);
}

// Only the first matching entry is removed; nothing is saved when the section or the key is
// missing.
void IniFile::deleteKey(const QString& section, const QString& key) {
    QVector<Section> sections = load();
    const int s = findSection(sections, section);
    if (s < 0)
        return;
    const int e = findEntry(sections[s], key);
    if (e < 0)
        return;
    sections[s].entries.remove(e);
    save(sections);
}

} // namespace settings
