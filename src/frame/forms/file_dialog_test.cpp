// The file dialog offscreen: its title, and a typed name of no file handed back to the caller (who
// checks it in its own words) with no box of the toolkit's; in French the toolkit's own labels and
// buttons speak French.

#include "frame/forms/file_dialog.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/forms/qt_language.h"
#include "frame/forms/qt_screen.h"
#include "frame/forms/qt_text.h"
#include "frame/program.h"
#include "frame/text.h"
#include "testing/temp_dir.h"

namespace velk::frame::forms {

namespace {

// Runs `inspect` on the modal dialog once it is up, then lets `finish` close it.
template <class Inspect>
void WhenModal(Inspect inspect) {
  QTimer::singleShot(0, [inspect] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (qobject_cast<QDialog*>(top) != nullptr)) w = top;
      }
    }
    QVERIFY(w != nullptr);
    inspect(w);
  });
}

QStringList ButtonTexts(QWidget* w) {
  QStringList out;
  for (auto* b : w->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && !b->text().isEmpty()) out << b->text();
  }
  return out;
}

QStringList LabelTexts(QWidget* w) {
  QStringList out;
  for (auto* l : w->findChildren<QLabel*>()) out << l->text();
  return out;
}

}  // namespace

class FileDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void titledAndTheCallerChecksTheName() {
    test::TempDir dir;
    const std::string start = *PathText(dir.path()) + "/";
    bool seen = false, toolkit_box = false;
    WhenModal([&](QWidget* w) {
      QVERIFY(w != nullptr);
      seen = true;
      QCOMPARE(w->windowTitle(), QString("Remove Table"));
      auto* name = w->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      name->setText("nothing.dbf");
      // A box of the toolkit's over the dialog is noted and both are closed.
      QTimer::singleShot(100, [&toolkit_box, dialog = QPointer<QWidget>(w)] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          toolkit_box = true;
          box->close();
        }
        if (dialog) dialog->close();
      });
      QTest::keyClick(name, Qt::Key_Return);
    });
    auto picked = RunFileDialog(nullptr, {.title = "Remove Table",
                                          .prompt = "Delete table: ",
                                          .button = "Delete",
                                          .start_dir = start,
                                          .types = {"dbf", "sqr"},
                                          .must_exist = true});
    QTest::qWait(200);
    QVERIFY(!toolkit_box);
    QVERIFY(seen);
    QVERIFY(picked.has_value());
    QVERIFY(picked->ends_with("nothing.dbf"));
  }

  void theToolkitSpeaksTheProgramsLanguage() {
    QWidget main;
    QtScreen screen(&main);
    test::TempDir dir;
    const std::filesystem::path some = dir.path() / "q1.SQT";
    std::ofstream(some, std::ios::binary) << std::string("\0\1\2\3", 4);
    for (const char* lang : {"F", "E"}) {
      QVERIFY(UseToolkitLanguage(lang));
      const bool fr = IsFrench(lang);
      // The kind of a folder and of a file of no known type, as the file dialogs list them.
      QAbstractFileIconProvider kinds;
      QCOMPARE(kinds.type(QFileInfo(QString::fromStdString(dir.path().string()))),
               QString(fr ? "Dossier" : "Folder"));
      QCOMPARE(kinds.type(QFileInfo(QString::fromStdString(some.string()))),
               QString(fr ? "inconnu" : "unknown"));
      QStringList buttons;
      WhenModal([&](QWidget* w) {
        buttons = ButtonTexts(w);
        w->close();
      });
      screen.ShowMessage(
          {.code = "W00003", .title = "t", .text = "x", .buttons = Buttons::kOkCancel});
      QVERIFY2(buttons.contains(fr ? "Annuler" : "Cancel"), qPrintable(buttons.join(",")));

      WhenModal([&](QWidget* w) {
        buttons = ButtonTexts(w);
        // A Yes/No box takes only an answer.
        static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
      });
      screen.ShowMessage({.code = "Q00004", .title = "t", .text = "x", .buttons = Buttons::kYesNo});
      QVERIFY2(buttons.contains(fr ? "&Oui" : "&Yes"), qPrintable(buttons.join(",")));

      QStringList labels;
      WhenModal([&](QWidget* w) {
        labels = LabelTexts(w);
        buttons = ButtonTexts(w);
        w->close();
      });
      screen.GetDirectory("", "Where?");
      QVERIFY2(labels.contains(fr ? QString::fromUtf8("Voir dans :") : QString("Look in:")),
               qPrintable(labels.join(",")));
      QVERIFY2(buttons.contains(fr ? "Annuler" : "Cancel"), qPrintable(buttons.join(",")));
    }
  }

  // Before the main window is shown a box is centred on the screen, not in its corner; after, on
  // the main window.
  void boxesAreCentred() {
    QWidget main;
    QtScreen screen(&main);
    QPoint off_screen, off_main;
    WhenModal([&](QWidget* w) {
      off_screen = w->frameGeometry().center() - w->screen()->availableGeometry().center();
      w->close();
    });
    screen.ShowMessage({.code = "I00027", .title = "t", .text = "x"});
    main.setGeometry(20, 40, 500, 400);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    WhenModal([&](QWidget* w) {
      off_main = w->frameGeometry().center() - main.frameGeometry().center();
      w->close();
    });
    screen.ShowMessage({.code = "I00027", .title = "t", .text = "x"});
    // The toolkit allows for a window frame when it places a dialog (up to 10 pixels across and
    // 40 down), which a server without a window manager does not draw; a box in the screen's
    // corner is hundreds of pixels off.
    for (const QPoint& off : {off_screen, off_main}) {
      QVERIFY2(std::abs(off.x()) <= 10 && std::abs(off.y()) <= 40,
               qPrintable(QString("%1,%2 off centre").arg(off.x()).arg(off.y())));
    }
  }
};

}  // namespace velk::frame::forms

QTEST_MAIN(velk::frame::forms::FileDialogTest)
#include "file_dialog_test.moc"
