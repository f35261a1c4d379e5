#include "app/script_document.h"

#include "app/application_settings.h"
#include "app/script_statements.h"
#include "editor/custom_editor.h"
#include "foundation/message_box.h"
#include "foundation/persistent_data.h"
#include "foundation/temp_cursor.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxMainWindow", text);
}

// A file without any write permission is read-only even for a user who could write it anyway
// (root): that is the file's read-only attribute as people set it with chmod a-w.
bool IsReadOnlyFile(const QString& fileName) {
    const QFileInfo info(fileName);
    // The mode bits, not WriteUser: that one asks whether this user may write, which root may.
    constexpr QFile::Permissions kWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || (info.permissions() & kWrite) == 0;
}

QDateTime LastWriteTime(const QString& fileName) {
    return QFileInfo(fileName).lastModified();
}

// The warning after loading a file that was not clean UTF-8: what reading it did and what
// saving will do.
QString EncodingWarning(const QString& fileName, const TKxScriptFileText& file) {
    const QString save = file.Encoding == TKxScriptEncoding::Latin1
                             ? Tr("Saving writes it back in Latin-1.")
                             : Tr("Saving writes it as UTF-8, those bytes as the UTF-8 of "
                                  "their characters.");
    return KxScriptEncodingNotice(fileName, file.Encoding, file.Latin1Bytes) +
           QStringLiteral("\r\r") + save;
}

// Whether the file's breaks are not all of the convention it is kept in.
bool MixesLineBreaks(const TKxScriptFileText& file) {
    return KxConvertLineBreaks(KxNormalizeLineBreaks(file.Text), file.LineBreak) != file.Text;
}

QString LineBreakWarning(const QString& fileName, TKxLineBreak lineBreak) {
    return Tr("The file \"%1\" mixes line breaks. The window keeps one kind: it sends its "
              "statements and saves the file with %2 breaks throughout, also inside quoted "
              "text. kxquerolt --run sends the file's own breaks.")
        .arg(fileName, KxLineBreakName(lineBreak));
}

} // namespace

TKxScriptDocument::TKxScriptDocument(TCustomEditor& editor, TKxScriptStatements& statements,
                                     TKxPersistentData& store)
    : m_editor(editor), m_statements(statements), m_store(store) {}

void TKxScriptDocument::TextChanged() {
    if (m_settingText)
        return;
    // Edited by the user: from now on the text is theirs.
    m_callerText = false;
    SetModified(true);
}

void TKxScriptDocument::SetModified(bool modified) {
    if (m_modified == modified)
        return;
    m_modified = modified;
    Changed();
}

void TKxScriptDocument::Changed() {
    if (OnStateChanged)
        OnStateChanged();
}

void TKxScriptDocument::SetText(const QString& text) {
    m_settingText = true;
    try {
        m_editor.SetAllText(text);
        m_editor.ClearUndo();
    } catch (...) {
        m_settingText = false;
        throw;
    }
    m_settingText = false;
    // Statements reach the data source with the script's own line breaks.
    m_statements.SetLineBreak(m_lineBreak);
    m_statements.ResetCurrentStatement();
}

bool TKxScriptDocument::AskToSaveChanges() {
    if (m_fileName.isEmpty() || !m_modified)
        return true;
    const int answer = KxMessageBox(
        Tr("The SQL-Script \"%1\" has been modified.\r\rDo you want to save the changes?")
            .arg(m_fileName),
        svConfirm, mb::YesNoCancel);
    if (answer == id::Cancel)
        return false;
    if (answer == id::Yes)
        return Save();
    return true;
}

bool TKxScriptDocument::Load(const QString& fileName) {
    if (!QFileInfo::exists(fileName))
        KxRaise(Tr("File \"%1\" doesn't exist").arg(fileName), QStringLiteral("LoadFromFile"),
                KxObjectDescription());
    if (!AskToSaveChanges())
        return false;
    TKxScriptFileText file;
    {
        TKxTempCursor waitCursor;
        // The unnamed script is kept before a file takes its place.
        StoreUnnamedScript();
        try {
            file = KxReadScriptFile(fileName);
        } catch (...) {
            // Nothing nameless may stay in the editor: at close it would replace the unnamed
            // script the user keeps.
            m_fileName.clear();
            ShowUnnamedScript();
            throw;
        }
        m_fileName = QFileInfo(fileName).absoluteFilePath();
        m_callerText = false;
        m_encoding = file.Encoding;
        m_lineBreak = file.LineBreak;
        SetText(file.Text);
        m_editor.SetReadOnly(IsReadOnlyFile(m_fileName));
        RememberFileTime();
        KxRecentScriptFiles(m_store).Add(m_fileName);
        m_modified = false;
        Changed();
    }
    // Once the script is in place, the status shows its encoding and the wait cursor is gone:
    // the text may not be what the user expects, and a save changes the file's bytes where it
    // mixed encodings or line breaks.
    QStringList warnings;
    if (KxScriptEncodingFellBack(file.Encoding))
        warnings << EncodingWarning(m_fileName, file);
    if (MixesLineBreaks(file))
        warnings << LineBreakWarning(m_fileName, file.LineBreak);
    if (!warnings.isEmpty())
        KxMessageBox(warnings.join(QStringLiteral("\r\r")), svWarning, mb::Ok);
    return true;
}

bool TKxScriptDocument::Save() {
    if (m_fileName.isEmpty())
        return true;
    // The check at window activation misses a change made while the window stayed active;
    // written over unasked, the other program's work would be gone.
    if (ChangedOnDisk()) {
        const int answer = KxMessageBox(
            Tr("The file \"%1\" has been changed by another program since it was loaded or "
               "saved.\r\rYes writes the script over it, No loads the file instead (your edits "
               "are dropped), Cancel does neither.")
                .arg(m_fileName),
            svWarning, mb::YesNoCancel);
        if (answer == id::Cancel)
            return false;
        if (answer == id::No) {
            m_modified = false;
            Load(m_fileName);
            return true;
        }
    }
    WriteTo(m_fileName);
    Changed();
    return true;
}

bool TKxScriptDocument::ChangedOnDisk() const {
    const QFileInfo info(m_fileName);
    // A file that is gone is simply written again.
    return m_fileTime.isValid() && info.exists() &&
           (info.lastModified() != m_fileTime || info.size() != m_fileSize);
}

void TKxScriptDocument::SaveAs(const QString& fileName) {
    WriteTo(QFileInfo(fileName).absoluteFilePath());
    m_callerText = false; // saved by the user: theirs now
    m_editor.SetReadOnly(false);
    Changed();
    KxRecentScriptFiles(m_store).Add(m_fileName);
}

void TKxScriptDocument::WriteTo(const QString& fileName) {
    m_encoding = KxWriteScriptFile(fileName, m_editor.Text(), m_encoding, m_lineBreak);
    // The script becomes the file only once that is written: after a failure it is still the
    // file (or the unnamed script) it was, and Save goes where it went before.
    m_fileName = fileName;
    RememberFileTime();
    m_modified = false;
}

bool TKxScriptDocument::Close() {
    if (!AskToSaveChanges())
        return false;
    m_fileName.clear();
    ShowUnnamedScript();
    m_modified = false;
    Changed();
    return true;
}

void TKxScriptDocument::UseNewScriptFormat() {
    m_encoding = TKxScriptEncoding::Utf8;
    m_lineBreak = TKxLineBreak::LF;
}

void TKxScriptDocument::ShowUnnamedScript() {
    // Saved under a name it becomes a new file, not one in the format of the file closed.
    UseNewScriptFormat();
    m_callerText = false;
    SetText(m_store.ReadValue(sidCurrentSQLStatement).ToString());
    m_editor.SetReadOnly(false);
    m_modified = false;
}

void TKxScriptDocument::StoreUnnamedScript() {
    if (m_fileName.isEmpty() && !m_callerText)
        m_store.WriteValue(sidCurrentSQLStatement, KxVariant(m_editor.Text()));
}

void TKxScriptDocument::PlaceCallerText(const QString& text) {
    StoreUnnamedScript();
    m_fileName.clear();
    UseNewScriptFormat();
    SetText(text);
    m_editor.SetReadOnly(false);
    m_callerText = true;
    m_modified = false;
    Changed();
}

void TKxScriptDocument::RememberFileTime() {
    const QFileInfo info(m_fileName);
    m_fileTime = info.lastModified();
    m_fileSize = info.exists() ? info.size() : -1;
}

void TKxScriptDocument::CheckOutsideChange() {
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    const QDateTime now = LastWriteTime(m_fileName);
    if (!m_fileTime.isValid() || now <= m_fileTime)
        return;
    RememberFileTime();
    const int answer = KxMessageBox(
        Tr("The file \"%1\" has been changed from outside this application\r\rReload the file?")
            .arg(m_fileName),
        svConfirm, mb::YesNo);
    if (answer != id::Yes)
        return;
    // The edits are dropped without a second question.
    m_modified = false;
    Load(m_fileName);
}

QStringList TKxScriptDocument::RecentFiles() const {
    const TKxStringHistory history = KxRecentScriptFiles(m_store);
    QStringList files;
    for (int index = 0; index < history.Count(); ++index) {
        const QString file = history.Item(index);
        // File names differ by case here: R.sql and r.sql are two scripts.
        if (!file.isEmpty() && file != m_fileName)
            files.append(file);
    }
    return files;
}

} // namespace kx
