/*
 * Tests the find and replace dialog on a syntax text model holding one SQL line, with settings
 * kept in a store file inside a temporary directory. Each case builds a TKxFindDialog in Find or
 * Replace mode over the same model and store. It drives the dialog through its setters and
 * FindNext, ReplaceOnce and ReplaceAll, then checks selections, the text, button states and the
 * messages caught by a scripted message box. The last case shows that a closed Replace dialog's
 * texts and position come back in the next one.
 */
#include "app/application_settings.h"
#include "app/find_dialog.h"
#include "editor/syntax_coloring.h"
#include "foundation/persistent_data.h"
#include "support/scripted_message_box.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kx;

class FindDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // The store's file sits in the temporary directory, so nothing the dialogs save reaches
        // the user's own settings, and the file goes when the directory is removed.
        KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("t.PRS")));
        // Whole-word "id" starts at offsets 7 and 23; the "id" at 37, inside "valid", is the one a
        // whole-word search must skip.
        editor.SetAllText(QStringLiteral("select id from t where id = 1; -- valid"));
    }
    QPushButton* Button(QDialog& dialog, const QString& text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            // Captions are compared with their & mnemonic marker, so callers pass them as "&Find
            // Next".
            if (button->text() == text)
                return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    QTemporaryDir dir;
    TKxPersistentData store;
    TSyntaxTextModel editor;
};

TEST_F(FindDialogTest, AnEmptyFindTextDisablesEveryButtonThatWouldSearch) {
    TKxFindDialog dialog(TKxFindDialog::Replace, editor, &store);
    EXPECT_FALSE(Button(dialog, QStringLiteral("&Find Next"))->isEnabled());
    EXPECT_FALSE(Button(dialog, QStringLiteral("&Replace"))->isEnabled());
    EXPECT_FALSE(Button(dialog, QStringLiteral("Replace &All"))->isEnabled());
    EXPECT_FALSE(dialog.FindNext());
    EXPECT_EQ(dialog.ReplaceAll(), 0);
    dialog.SetFindText(QStringLiteral("id"));
    EXPECT_TRUE(Button(dialog, QStringLiteral("Replace &All"))->isEnabled());
}

TEST_F(FindDialogTest, FindsWholeWordsAndSaysWhenNothingIsLeft) {
    TKxFindDialog dialog(TKxFindDialog::Find, editor, &store);
    dialog.SetFindText(QStringLiteral("id"));
    TKxSearchOptions options;
    options.wholeWord = true;
    dialog.SetOptions(options);
    ASSERT_TRUE(dialog.FindNext());
    EXPECT_EQ(editor.SelStart(), 7);
    ASSERT_TRUE(dialog.FindNext());
    // After the match at 23 only the "id" inside "valid" is left, so the next search fails.
    EXPECT_EQ(editor.SelStart(), 23);
    test::ScriptedMessageBox box({id::Ok});
    EXPECT_FALSE(dialog.FindNext()) << "«valid» is no whole word «id»";
    ASSERT_EQ(box.Seen().size(), 1u);
    EXPECT_EQ(box.Seen()[0].text, QStringLiteral("Text not found: id"));
}

TEST_F(FindDialogTest, ReplacingTheLastMatchSaysNothingNotFound) {
    TKxFindDialog dialog(TKxFindDialog::Replace, editor, &store);
    dialog.SetFindText(QStringLiteral("where"));
    dialog.SetReplaceText(QStringLiteral("WHERE"));
    test::ScriptedMessageBox box({id::Ok});
    EXPECT_TRUE(dialog.ReplaceOnce()) << "found and selected";
    EXPECT_FALSE(dialog.ReplaceOnce()) << "replaced; nothing further";
    EXPECT_EQ(editor.Text(), QStringLiteral("select id from t WHERE id = 1; -- valid"));
    EXPECT_TRUE(box.Seen().empty()) << "the replacement is no failure";
    // A call finds nothing further here, and only such a call shows "Text not found".
    EXPECT_FALSE(dialog.ReplaceOnce());
    ASSERT_EQ(box.Seen().size(), 1u);
    EXPECT_EQ(box.Seen()[0].text, QStringLiteral("Text not found: where"));
}

TEST_F(FindDialogTest, TheDialogComesBackWhereItWasWithItsTexts) {
    {
        TKxFindDialog dialog(TKxFindDialog::Replace, editor, &store);
        dialog.SetFindText(QStringLiteral("select"));
        dialog.SetReplaceText(QStringLiteral("SELECT"));
        dialog.move(123, 45);
        dialog.close();
    }
    // Built over the same store as the closed dialog, which saved its texts and position.
    TKxFindDialog again(TKxFindDialog::Replace, editor, &store);
    EXPECT_EQ(again.FindText(), QStringLiteral("select"));
    EXPECT_EQ(again.ReplaceText(), QStringLiteral("SELECT"));
    EXPECT_EQ(again.pos(), QPoint(123, 45));
    // The find dialog keeps its own texts.
    TKxFindDialog find(TKxFindDialog::Find, editor, &store);
    EXPECT_EQ(find.FindText(), QString());
    // Replace All, then single replacements from where the last one stopped.
    EXPECT_EQ(again.ReplaceAll(), 1);
    EXPECT_TRUE(editor.Text().startsWith(QStringLiteral("SELECT id")));
}

} // namespace
