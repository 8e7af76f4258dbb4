#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "source/SourceSamples.h"

struct ProcessWide;
class QChart;
class QChartView;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QThread;
class SourceSampleModel;

// "Source Read Test": asks a fresh CSV source for one statistic of one tag
// over a window, outside any import, and shows the answer in a message box.
// Beside the input, the same window charts the samples the statistic was
// computed from (with the range limits, the dead band, the filter tag's
// samples on a second axis and the statistic) and lists them in a table.
//
// The read runs on a worker thread; the test buttons wait for its answer.
// Like an import, a read releases its source at the end, which archives and
// removes old data files when the settings say so. The caller runs it
// modally with exec(); Close hides it.
class CommonTestSource : public QDialog {
    Q_OBJECT
public:
    explicit CommonTestSource(ProcessWide& pw, QWidget* parent = nullptr);
    // Waits for a read still running: it uses the process-wide objects.
    ~CommonTestSource() override;

    // Sets the initial contents of the controls.
    void Load();
    // "Test Read Double" (or, with `text`, "Test Read String"): starts the
    // read of the input. False, after a box that names the control, when a
    // range limit or the dead band is neither empty nor a number; false
    // without a box while a read is running.
    bool TestRead(bool text);
    // True from the start of a read until its answer has been shown.
    bool Reading() const { return reading_; }
    // The chart's title until the first read.
    static QString NoReadYetHint();

    // The input as the source gets it; false with the control at fault when
    // a range or dead band text is not a number.
    bool TakeInput(SourceTestInput& input, QLineEdit*& bad) const;
    // The last read's answer and samples, as charted and listed.
    const SourceSampleRead& LastRead() const { return last_; }

    QGroupBox* Input() const { return input_; }
    QLineEdit* stag() const { return stag_; }
    QLineEdit* stat() const { return stat_; }
    QDateTimeEdit* dateS() const { return dateS_; }
    QDateTimeEdit* dateE() const { return dateE_; }
    QLineEdit* HighRange() const { return highRange_; }
    QLineEdit* LowRange() const { return lowRange_; }
    QLineEdit* DeadBand() const { return deadBand_; }
    QLineEdit* FilterTag() const { return filterTag_; }
    QLineEdit* FilterOp() const { return filterOp_; }
    QLineEdit* FilterValue() const { return filterValue_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command3() const { return command3_; }
    QChartView* SamplesChart() const { return chartView_; }
    QTableView* SamplesTable() const { return table_; }

signals:
    // A read has ended and its answer has been shown.
    void testFinished();

private:
    void ReadArrived(SourceSampleRead read, const SourceTestInput& input, bool text);
    void ShowSamples(const SourceTestInput& input);
    void SetChart(QChart* chart);

    ProcessWide& pw_;
    QGroupBox* input_;
    QLineEdit* stag_;
    QLineEdit* stat_;
    QDateTimeEdit* dateS_;
    QDateTimeEdit* dateE_;
    QLineEdit* highRange_;
    QLineEdit* lowRange_;
    QLineEdit* deadBand_;
    QLineEdit* filterTag_;
    QLineEdit* filterOp_;
    QLineEdit* filterValue_;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    QChartView* chartView_;
    QTableView* table_;
    SourceSampleModel* model_;
    QPointer<QThread> reader_;
    bool reading_ = false;
    // A read has answered since the dialog was loaded.
    bool read_ = false;
    SourceSampleRead last_;
};
