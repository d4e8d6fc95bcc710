// What one directory window is made of: its lists, statements, entry fields, captions and messages.
#pragma once

#include <QString>
#include <QVector>

namespace directories {

// What an entry field accepts and how its text becomes the stored value.
enum class EntryKind {
    Text,        // any characters, forced to capitals; stored as typed
    WholeNumber, // digits only; the server reads the digits as an integer
    Money,       // digits and commas; "250,50" is stored as 250.50 exactly, a text that is not
                 // one amount to the kopeck ("1,2,3", "1,999") is refused with the empty-value message
};

struct EntryField {
    QString field;     // column of the list ("city", "znachenie")
    QString labelName; // "Label1"
    QString label;     // "Введите название города"
    QString entryName; // "Edit1": where a new value is typed
    QString boundName; // "DBEditEh1": the bound edit laid over it while changing a row
    EntryKind kind = EntryKind::Text;
    bool boundUpperCase = true; // the bound edit forces capitals
    int maxLength = 0;          // the column's length; 0 for numbers
    // A whole number outside minimum..maximum is refused, when adding and when a change is
    // stored, with rangeMessage (the empty-value message when there is none); maximum < minimum:
    // no range.
    int minimum = 0;
    int maximum = -1;
    // Said of a whole number outside minimum..maximum instead of the empty-value message.
    QString rangeMessage;
};

struct DirectoryColumn {
    QString field;
    QString title;
};

// A master list above the directory's own list (streets under cities, types under makers): the
// directory's list follows the master's current row through linkField, and every row stored
// gets the master's linkField.
struct MasterList {
    QString select;
    QString keyField;
    QString gridName; // "DBGridEh1"
    DirectoryColumn column;
};

struct DirectoryDescription {
    QString className; // "TForm16"
    QString caption;   // "Список городов"

    MasterList master; // select empty: no master list
    QString linkField; // column shared with the master ("id_gorod")

    QString select, insert, modify, remove;
    QString keyField;
    QString gridName; // "DBGridEh1"
    QVector<DirectoryColumn> columns;
    QVector<EntryField> fields; // the first one must not be empty when adding

    QString addHint, deleteHint;

    QString emptyMessage;     // "+" with an empty first entry field, or a value that cannot be stored
    QString duplicateMessage; // any failure while adding
    QString deleteMessage;    // any failure while deleting; empty: shown with the server's text
    QString changeWarning;    // shown (caption "Внимание!!!") before a change starts; empty: none
    bool changeEntersEdit = false; // the change button itself puts the row into edit state
    // The directory's values enter the subscribers' charges (tariffs, benefits): the modify
    // statement returns the accounts (id_abonenta) of the subscribers a change touches, and the
    // window announces them once the change is stored.
    bool changeTouchesSubscribers = false;
};

// The six directories.
namespace catalog {
DirectoryDescription cities();
DirectoryDescription streets();
DirectoryDescription tariffs();
DirectoryDescription benefits();
DirectoryDescription firms();
DirectoryDescription equipmentTypes();
} // namespace catalog

} // namespace directories
