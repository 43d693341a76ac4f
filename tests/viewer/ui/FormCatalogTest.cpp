// Guards the walk through the catalog in the window: what each level loads and empties, the
// two special sub-list items, the merged story index, what the book area shows once a page
// over it closes, one clear error for a missing list file, and the Esc and F2 keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include "CatalogFixture.h"
#include "ClickLabel.h"
#include "TForm1.h"
#include "TImagePlus.h"

using testsupport::ClickItem;
using testsupport::Installation;
using testsupport::Texts;

namespace {
using Strings = std::vector<std::string>;
}

TEST(FormCatalog, WalkDownToTheBooksAndBackUp) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    ClickItem(form.ListBox8, "Фантастика");
    EXPECT_EQ(form.Navigation().CurrentCategory, "Фантастика");
    EXPECT_EQ(Texts(form.ListBox2), (Strings{"Список рассказов", "Звёздные миры", "Нет файла"}));
    ClickItem(form.ListBox2, "Звёздные миры");
    EXPECT_EQ(form.Navigation().CurrentList, "Звёздные миры");
    EXPECT_EQ(form.ListBox9->count(), 6);
    EXPECT_TRUE(form.ListBox9->isVisible());
    ClickItem(form.ListBox9, "Первая");
    EXPECT_EQ(form.Navigation().CurrentSubList, "Первая");
    EXPECT_EQ(Texts(form.ListBox1), (Strings{"Книга А", "Книга Б", "Книга В"}));
    EXPECT_EQ(form.ListBox1->toolTip(), QStringLiteral("Number of books: 3"));
    EXPECT_TRUE(form.ListBox1->isVisible());
    EXPECT_TRUE(form.ScrollBox1->isVisible());
    EXPECT_TRUE(form.StringGrid3->isVisible());
    EXPECT_FALSE(form.ListBox4->isVisible());
    EXPECT_FALSE(form.Panel1->isVisible());

    ClickItem(form.ListBox1, "Книга А");
    EXPECT_EQ(form.ListBox7->count(), 3);
    // A category picked again empties every level below it.
    ClickItem(form.ListBox8, "Фантастика");
    EXPECT_EQ(form.ListBox2->count(), 3);
    EXPECT_EQ(form.ListBox9->count(), 0);
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_EQ(form.ListBox7->count(), 0);
    EXPECT_TRUE(form.Memo2->toPlainText().isEmpty());
    EXPECT_FALSE(form.Image1->isVisible());
    EXPECT_EQ(S(form.StringGrid3->item(3, 1)->text()), "") << "the grid keeps the book's stories";
    EXPECT_EQ(S(form.StringGrid3->item(1, 1)->text()), "Список рассказов") << "a heading went";
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
}

TEST(FormCatalog, ArrowKeysInAListPickLikeAClick) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    ClickItem(form.ListBox8, "Фантастика");
    form.ListBox2->setFocus();
    form.ListBox2->setCurrentRow(0);
    QTest::keyClick(form.ListBox2, Qt::Key_Down);
    EXPECT_EQ(form.Navigation().CurrentList, "Звёздные миры");
    EXPECT_EQ(form.ListBox9->count(), 6);
}

TEST(FormCatalog, SpecialItemsAmongTheListsOpenNothing) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    ClickItem(form.ListBox8, "Детективы");
    for (const char* item : {"Список рассказов", "Список книг"}) {
        SCOPED_TRACE(item);
        ClickItem(form.ListBox2, item);
        EXPECT_EQ(form.ListBox9->count(), 0);
        EXPECT_EQ(form.ListBox1->count(), 0);
        EXPECT_TRUE(form.Navigation().CurrentList.empty());
    }
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
}

TEST(FormCatalog, EmptySubListCountsNoBooks) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    ClickItem(form.ListBox8, "Фантастика");
    ClickItem(form.ListBox2, "Звёздные миры");
    ClickItem(form.ListBox9, "Первая");
    ClickItem(form.ListBox9, "Пустая");
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_EQ(form.ListBox1->toolTip(), QStringLiteral("Number of books: 0"));
    EXPECT_EQ(form.Navigation().CurrentSubList, "Пустая");
}

TEST(FormCatalog, BookPageItemShowsThePagePanelOverTheDetails) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    ClickItem(form.ListBox8, "Фантастика");
    ClickItem(form.ListBox2, "Звёздные миры");
    ClickItem(form.ListBox9, "Первая");
    ClickItem(form.ListBox9, "Список книг");
    EXPECT_EQ(form.Navigation().PanelPage, "listbooks");
    EXPECT_EQ(form.Navigation().CurrentTexxFile, form.Config().ProgramDir + "\\Фантастика\\Звёздные миры\\books.texx");
    EXPECT_TRUE(form.Panel1->isVisible());
    EXPECT_TRUE(form.StringGrid1->isVisible());
    EXPECT_EQ(form.Panel1->geometry(), QRect(form.StringGrid3->x(), form.StringGrid3->y(), form.StringGrid3->width(),
                                             form.StringGrid3->height() + form.Memo2->height() + 10));
    EXPECT_EQ(form.StringGrid1->geometry(), QRect(QPoint(0, 0), form.Panel1->size()));
    // The list's page is loaded into the page grid.
    EXPECT_EQ(form.StringGrid1->columnCount(), 3);
    ASSERT_NE(form.StringGrid1->item(1, 2), nullptr);
    EXPECT_EQ(form.StringGrid1->item(1, 2)->text(), QStringLiteral("Вторая"));
    EXPECT_EQ(form.Pages().StringGrid2.Cell(1, 1), "AAAM");
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_EQ(form.Navigation().CurrentSubList, "Первая");
    // A sub-list picked afterwards puts the details back.
    ClickItem(form.ListBox9, "Вторая");
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_TRUE(form.StringGrid3->isVisible());
}

TEST(FormCatalog, BookPageIsNotCoveredByTheOptionsPage) {
    // The options page lives on the same panel; opened once (and closed, or still open), its
    // controls must not lie over the page grid.
    for (const bool leaveOpen : {false, true}) {
        SCOPED_TRACE(leaveOpen ? "options open" : "options closed again");
        Installation inst;
        testsupport::WriteCatalog(inst);
        TForm1 form;
        form.show();
        ClickItem(form.ListBox8, "Фантастика");
        ClickItem(form.ListBox2, "Звёздные миры");
        emit form.Label2->clicked();
        ASSERT_TRUE(form.ImagePlus5->isVisible());
        if (!leaveOpen) emit form.Label2->clicked();
        ClickItem(form.ListBox9, "Список книг");
        EXPECT_EQ(form.Navigation().PanelPage, "listbooks");
        EXPECT_TRUE(form.StringGrid1->isVisible());
        EXPECT_FALSE(form.ImagePlus5->isVisible());
    }
}

// A page over the book area hides all of it, the story index too, which comes back when the
// page closes. The list-of-books page that the "Options" and "Help" labels close stays
// closed, and its sub-list item no longer looks picked.
TEST(FormCatalog, WhatAPageCoversComesBackAndThePickSaysWhatIsShown) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    inst.Write("help/index.texx", "2\r\n2\r\nongrid\r\nСправка\r\n\r\n300\r\n20\r\n");
    inst.Write("skins/skins.txt", "Classic\r\n");
    TForm1 form;
    form.show();
    testsupport::WalkToStarWorlds(form.ListBox8, form.ListBox2, form.ListBox9, "Список рассказов");
    ASSERT_TRUE(form.ListBox4->isVisible());
    for (ClickLabel* label : {form.Label2, form.Label4}) {
        SCOPED_TRACE(S(label->text()));
        emit label->clicked();
        EXPECT_FALSE(form.ListBox4->isVisible()) << "the index shows beside the page";
        emit label->clicked();
        EXPECT_TRUE(form.ListBox4->isVisible());
        ASSERT_TRUE(form.ListBox9->currentItem());
        EXPECT_EQ(S(form.ListBox9->currentItem()->text()), "Список рассказов");
    }
    // Options, then Help: the index still comes back once the last page closes.
    emit form.Label2->clicked();
    emit form.Label4->clicked();
    emit form.Label4->clicked();
    EXPECT_TRUE(form.ListBox4->isVisible());

    ClickItem(form.ListBox9, "Список книг");
    EXPECT_FALSE(form.ListBox4->isVisible()) << "the index lies beneath the list-of-books page";
    for (ClickLabel* label : {form.Label2, form.Label4}) {
        SCOPED_TRACE(S(label->text()));
        ClickItem(form.ListBox9, "Список книг");
        emit label->clicked();
        emit label->clicked();
        EXPECT_FALSE(form.Panel1->isVisible());
        EXPECT_FALSE(form.ListBox4->isVisible());
        EXPECT_EQ(form.ListBox9->currentItem(), nullptr) << "the closed page's item stays picked";
    }
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
}

namespace {

std::string Picked(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? S(item->text()) : "";
}

// What the book area shows against what the lists pick; empty when they agree. The story
// index shows only with its item picked, and then alone; otherwise the book's whole view
// shows, with the details of the book picked, or with none when no book is.
std::string Disagreement(const TForm1& f) {
    std::string out;
    const auto note = [&](bool wrong, const char* what) {
        if (wrong) out += std::string(what) + "; ";
    };
    const std::string subList = Picked(f.ListBox9), book = Picked(f.ListBox1);
    note(f.Panel1->isVisible(), "a page is still shown");
    if (f.ListBox4->isVisible()) {
        note(subList != "Список рассказов", "the story index without its item picked");
        note(f.ListBox1->isVisible() || f.StringGrid3->isVisible() || f.ScrollBox1->isVisible(),
             "the book's view beside the story index");
        return out;
    }
    note(subList == "Список рассказов" || subList == "Список книг", "a page's item picked without its page");
    note(!f.ListBox1->isVisible() || !f.StringGrid3->isVisible() || !f.ScrollBox1->isVisible() ||
             !f.Memo2->isVisible(),
         "part of the book's view is missing");
    const QTableWidgetItem* story = f.StringGrid3->item(3, 1);
    const bool details = !f.Edit1->text().isEmpty() || (story && !story->text().isEmpty()) ||
                         !f.Memo2->toPlainText().isEmpty() || f.Image1->isVisible();
    if (book.empty()) note(details, "the details show a book that is not picked");
    else note(S(f.Edit1->text()) != book || !f.Image1->isVisible(), "the details show another book than the one picked");
    return out;
}

void Search(TForm1& f, const char* text) {
    f.FormKeyDown(Qt::Key_F2);
    for (const QChar ch : QString::fromUtf8(text)) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(f.Edit3, &press);
    }
}

void CloseOnTheStatusLine(TForm1& f) {
    const viewer::Size cancel = f.Chrome().Bitmaps.SizeOf("b_cansel");
    const QPoint at(f.Image3->width() - 25 - cancel.width + 2, f.Image3->height() - 30 - cancel.height + 2);
    f.Image3MouseDown(Qt::LeftButton, at.x(), at.y());
    f.Image3MouseUp(Qt::LeftButton, at.x(), at.y());
}

}  // namespace

// However a page opened over the book area (the list-of-books page from the sub-lists, the
// options or help page from the menu) and however it closed (its toggle, the status line's
// close button, the panel's edge, the drag's release, a pick in the lists from the mouse or
// the keyboard, the quick search), the book area then shows what the lists pick: the story
// index with its item, or the book's view with the details of the book picked or of none.
TEST(FormCatalog, AfterAPageClosesTheIndexTheListsAndTheDetailsAgree) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    inst.Write("help/index.texx", "2\r\n2\r\nongrid\r\nСправка\r\n\r\n300\r\n20\r\n");
    inst.Write("skins/skins.txt", "Classic\r\n");
    struct Start {
        const char* name;
        void (*to)(TForm1&);
    };
    const Start starts[] = {
        {"a book found by the quick search", [](TForm1& f) { Search(f, "Книга Г"); }},
        {"a book picked",
         [](TForm1& f) {
             testsupport::WalkToStarWorlds(f.ListBox8, f.ListBox2, f.ListBox9, "Первая");
             ClickItem(f.ListBox1, "Книга Б");
         }},
        {"the story index",
         [](TForm1& f) { testsupport::WalkToStarWorlds(f.ListBox8, f.ListBox2, f.ListBox9, "Список рассказов"); }},
    };
    // Each walk starts, or not, from the list-of-books page picked in the sub-lists.
    struct Walk {
        const char* name;
        bool fromBookPage;
        void (*pages)(TForm1&);
        bool keepsTheView;  // nothing was picked meanwhile: the view before the page is back
    };
    const Walk walks[] = {
        {"Help, the status line's close", true,
         [](TForm1& f) {
             emit f.Label4->clicked();
             CloseOnTheStatusLine(f);
         },
         false},
        {"Options twice", true,
         [](TForm1& f) {
             emit f.Label2->clicked();
             emit f.Label2->clicked();
         },
         false},
        {"Help, the panel's edge", true,
         [](TForm1& f) {
             emit f.Label4->clicked();
             f.Panel1Click();
         },
         false},
        {"a sub-list", true, [](TForm1& f) { ClickItem(f.ListBox9, "Вторая"); }, false},
        {"the list again", true, [](TForm1& f) { ClickItem(f.ListBox2, "Звёздные миры"); }, false},
        {"a category", true, [](TForm1& f) { ClickItem(f.ListBox8, "Детективы"); }, false},
        {"the quick search", true, [](TForm1& f) { Search(f, "Книга В"); }, false},
        {"Help twice", false,
         [](TForm1& f) {
             emit f.Label4->clicked();
             emit f.Label4->clicked();
         },
         true},
        {"Options, a drag, the status line's close", false,
         [](TForm1& f) {
             emit f.Label2->clicked();
             f.ImagePlus5MouseDown(Qt::LeftButton, 100, 5);
             f.ImagePlus5MouseUp(Qt::LeftButton, 100, 5);
             CloseOnTheStatusLine(f);
         },
         true},
        {"Options, a sub-list beside from the keyboard", false,
         [](TForm1& f) {
             f.ListBox9->setFocus();
             emit f.Label2->clicked();
             // Up or down to a sub-list of books, whichever is beside.
             QTest::keyClick(f.ListBox9, f.ListBox9->currentRow() == 1 ? Qt::Key_Down : Qt::Key_Up);
         },
         false},
        {"Help, the quick search, Help", false,
         [](TForm1& f) {
             emit f.Label4->clicked();
             Search(f, "Книга А");
             emit f.Label4->clicked();
         },
         false},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        TForm1 form;
        form.show();
        for (const Walk& walk : walks) {
            SCOPED_TRACE(walk.name);
            start.to(form);
            ASSERT_EQ(Disagreement(form), "") << "before the page";
            const bool index = form.ListBox4->isVisible();
            const std::string subList = Picked(form.ListBox9), book = Picked(form.ListBox1);
            if (walk.fromBookPage) ClickItem(form.ListBox9, "Список книг");
            walk.pages(form);
            EXPECT_EQ(Disagreement(form), "");
            if (walk.keepsTheView) {
                EXPECT_EQ(form.ListBox4->isVisible(), index);
                EXPECT_EQ(Picked(form.ListBox9), subList);
                EXPECT_EQ(Picked(form.ListBox1), book);
            }
            EXPECT_EQ(form.Navigation().PanelPage, "");
        }
    }
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
}

// The story index lies over the book's text box, but under a panel that floats over the
// window, whether it is built or comes back from under a page.
TEST(FormCatalog, TheStoryIndexStaysUnderTheUpdatePanel) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    inst.Write("skins/skins.txt", "Classic\r\n");
    TForm1 form;
    form.show();
    testsupport::WalkToStarWorlds(form.ListBox8, form.ListBox2, form.ListBox9, "Первая");
    form.N141->trigger();
    ASSERT_TRUE(form.Panel3->isVisible());
    const QPoint centre = form.Panel3->geometry().center();
    ASSERT_TRUE(form.ListBox4->geometry().contains(centre)) << "the test needs the two to overlap";
    const auto onTop = [&] {
        const QWidget* at = form.childAt(centre);
        return at == form.Panel3 || form.Panel3->isAncestorOf(at);
    };
    ClickItem(form.ListBox9, "Список рассказов");
    ASSERT_TRUE(form.ListBox4->isVisible());
    EXPECT_TRUE(onTop()) << "the index is built over the update panel";
    emit form.Label2->clicked();
    emit form.Label2->clicked();
    ASSERT_TRUE(form.ListBox4->isVisible());
    EXPECT_TRUE(onTop()) << "the index comes back over the update panel";
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
}

TEST(FormCatalog, StoryIndexMergesTheSubListsOfTheList) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    ClickItem(form.ListBox8, "Фантастика");
    ClickItem(form.ListBox2, "Звёздные миры");
    ClickItem(form.ListBox9, "Первая");
    ClickItem(form.ListBox1, "Книга А");
    ClickItem(form.ListBox9, "Список рассказов");
    // Shared "Ночь" once, "утро" and "Утро" both, line 6 "Седьмая" and empty lines not at all.
    EXPECT_EQ(Texts(form.ListBox4), (Strings{"1", "2", "3", "4", "Вечер", "День", "Закат", "Ночь", "Утро", "утро"}));
    EXPECT_EQ(form.ListBox4->toolTip(), QStringLiteral("Number of stories: 10"));
    EXPECT_TRUE(form.ListBox4->isVisible());
    EXPECT_EQ(form.focusWidget(), form.ListBox4);
    EXPECT_FALSE(form.ListBox1->isVisible());
    EXPECT_FALSE(form.StringGrid3->isVisible());
    EXPECT_FALSE(form.ScrollBox1->isVisible());
    EXPECT_EQ(form.ListBox7->count(), 0);
    EXPECT_EQ(form.Navigation().CurrentSubList, "Нет файла");  // the last item walked
    EXPECT_TRUE(inst.dialogs.empty()) << inst.dialogs.front();
}

TEST(FormCatalog, MissingListFileGivesOneErrorAndLeavesTheLevelsEmpty) {
    struct Case {
        const char* category;
        const char* list;
        const char* subList;
        const char* named;
    };
    const Case cases[] = {
        {"Детективы", nullptr, nullptr, "Детективы.txt"},
        {"Фантастика", "Нет файла", nullptr, "Нет файла.txt"},
        {"Фантастика", "Звёздные миры", "Нет файла", "Звёздные миры/Нет файла.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        Installation inst;
        testsupport::WriteCatalog(inst);
        TForm1 form;
        form.show();
        ClickItem(form.ListBox8, "Фантастика");
        ClickItem(form.ListBox2, "Звёздные миры");
        ClickItem(form.ListBox9, "Первая");
        ClickItem(form.ListBox1, "Книга А");
        if (!c.list) std::filesystem::remove(inst.dir() / "Детективы.txt");
        ClickItem(form.ListBox8, c.category);
        if (c.list) ClickItem(form.ListBox2, c.list);
        if (c.subList) ClickItem(form.ListBox9, c.subList);
        ASSERT_EQ(inst.dialogs.size(), 1u);
        EXPECT_NE(inst.dialogs[0].find(c.named), std::string::npos) << inst.dialogs[0];
        EXPECT_EQ(form.ListBox2->count(), c.list ? 3 : 0);
        EXPECT_EQ(form.ListBox9->count(), c.subList ? 6 : 0);
        EXPECT_EQ(form.ListBox1->count(), 0);
        EXPECT_EQ(form.ListBox7->count(), 0);
        EXPECT_EQ(form.Navigation().CurrentSubList, "Первая");  // set only by a sub-list that loaded
    }
}

TEST(FormCatalog, EscInTheCatalogControlsEndsTheProgram) {
    const char* controls[] = {"ListBox1", "ListBox2", "ListBox4", "ListBox8", "ListBox9", "Memo2", "StringGrid3"};
    for (const char* name : controls) {
        SCOPED_TRACE(name);
        Installation inst;
        testsupport::WriteCatalog(inst);
        TForm1 form;
        form.show();
        auto* control = form.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(control);
        control->setVisible(true);
        QTest::keyClick(control, Qt::Key_A);
        EXPECT_TRUE(form.isVisible());
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(FormCatalog, F2AnywhereEmptiesTheQuickSearchBoxAndFocusesIt) {
    Installation inst;
    testsupport::WriteCatalog(inst);
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (QWidget* from : {static_cast<QWidget*>(form.ListBox8), static_cast<QWidget*>(form.StringGrid3)}) {
        SCOPED_TRACE(S(from->objectName()));
        form.Edit3->setText(QStringLiteral("Quick search"));
        from->setFocus();
        QTest::keyClick(from, Qt::Key_F2);
        EXPECT_TRUE(form.Edit3->hasFocus());
        EXPECT_TRUE(form.Edit3->text().isEmpty());
        EXPECT_EQ(form.Edit3->font().pointSize(), 8);
    }
}
