/*
 * Turns a program file's path into its title by string cuts alone; a path with no name before its
 * first dot gives an empty title.
 */
#include "ProgramTitle.h"

QString TitleFromProgramFile(const QString& path) {
    const qsizetype folderEnd = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString name = path.mid(folderEnd + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        name.truncate(dot);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1).toUpper() + name.mid(1).toLower();
}
