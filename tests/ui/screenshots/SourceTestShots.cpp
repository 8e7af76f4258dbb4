/*
 * Takes two shots of the source read test dialog: one fresh, and one after a test has run. The
 * second dialog is filled with a tag, a statistic, a one-day range, high and low limits, a dead
 * band and a filter. Its test button is then clicked, and events are pumped until the read ends or
 * two minutes pass.
 */
#include "ui/screenshots/SourceTestShots.h"

#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include "ui/CommonTestSource.h"
#include "ui/QtDateTime.h"

void TakeSourceTestShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots) {
    {
        // As it opens: the chart says how to get one.
        CommonTestSource fresh(pw, &mainWindow);
        fresh.show();
        shots.Take(&fresh, "source-read-test-start");
        fresh.close();
    }
    CommonTestSource dialog(pw, &mainWindow);
    // All inputs are set before the dialog is shown, so the test reads exactly these values.
    dialog.stag()->setText(QStringLiteral("FIT101_INF_FLOW"));
    dialog.stat()->setText(QStringLiteral("AVERAGE"));
    // The end is one day after the start, so the chart covers a single day.
    dialog.dateS()->setDateTime(ToQDateTime(DateTime::fromParts(2024, 3, 4)));
    dialog.dateE()->setDateTime(ToQDateTime(DateTime::fromParts(2024, 3, 5)));
    dialog.HighRange()->setText(QStringLiteral("235"));
    dialog.LowRange()->setText(QStringLiteral("110"));
    dialog.DeadBand()->setText(QStringLiteral("1.5"));
    // Together with the next two lines, this keeps only the samples where the filter tag equals 1.
    dialog.FilterTag()->setText(QStringLiteral("P101_RUN"));
    dialog.FilterOp()->setText(QStringLiteral("="));
    dialog.FilterValue()->setText(QStringLiteral("1"));
    dialog.show();
    // The answer box is answered by whoever presents boxes in this process.
    dialog.Command1()->click();
    // Polls in 50 ms event slices for up to 120 seconds; the shot is taken even if the dialog is
    // still reading.
    QElapsedTimer waited;
    waited.start();
    while (dialog.Reading() && waited.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    shots.Take(&dialog, "source-read-test");
    dialog.close();
}
