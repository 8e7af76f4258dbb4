/*
 * Takes shots of the source settings dialog on its first two tabs, then of the column picker, then
 * of the schedule settings. The picker opens over the first file that the configured mask matches
 * in the folder typed on the dialog, with the column from the TIME field already selected. It is
 * shown without a modal run and only if it loads.
 */
#include "ui/screenshots/SourceShots.h"

#include <QLineEdit>
#include <QTabWidget>

#include "foundation/ProcessWide.h"
#include "platform/FileSystem.h"
#include "source/SourceFiles.h"
#include "ui/CommonConfigNTSvc.h"
#include "ui/CustomConfig.h"
#include "ui/frmSelectColumn.h"
#include "ui/screenshots/Shots.h"

void TakeSourceShots(ProcessWide& pw, QWidget& mainWindow, Shots& shots) {
    {
        CustomConfig source(pw, &mainWindow);
        source.show();
        shots.Take(&source, "source-config-files");
        // Leaving the first tab opens the first data file: the status line says which.
        source.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        shots.Take(&source, "source-config-columns");

        // The picker as the TIME column's button opens it, without its modal run.
        const std::string folder = source.findChild<QLineEdit*>("txtSourceFolder")->text().toStdString();
        // Lists the data files in the folder that match the configured source file mask.
        const auto names =
            ListDataFiles(FileSystem::NativePath(folder), pw.gConfiguration.item("X27350\\SOURCE_FILE_MASK"));
        // The picker shot is skipped when the listing fails or finds no file.
        if (names && !names->empty()) {
            frmSelectColumn picker(pw, &source);
            picker.SelectColTitle("Get Column number for TIME");
            picker.SelectFile(folder + names->front());
            picker.DataDelimiter(pw.gConfiguration.item("X27350\\DATA_DELIMITER"));
            // One header row, so the first line of the file gives the column titles.
            picker.HeaderRows(1);
            // Preselects the column typed in the TIME field; text that is not a number gives 0.
            picker.ColumnSelected(source.findChild<QLineEdit*>("txtTime_Col")->text().toLong());
            // Shows the picker only after the file has loaded.
            if (picker.Load()) {
                picker.show();
                shots.Take(&picker, "column-picker");
                picker.close();
            }
        }
        source.close();
    }
    CommonConfigNTSvc schedule(pw, &mainWindow);
    schedule.show();
    shots.Take(&schedule, "schedule-config");
    schedule.close();
}
