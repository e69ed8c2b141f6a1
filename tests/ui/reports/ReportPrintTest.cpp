/*
 * Checks the printed event report in three ways: the text it contains, the wording of its matching
 * emphasis and its form as PDF bytes. printedNight collects the figures of one hand-made night
 * into a FullEventReport, eventReportDocument turns that into a text document, and the tests read
 * it back as plain text or pass it on to pdfBytes. Each test builds its own report, so a change to
 * one doesn't affect the others.
 */
#include "reports/ReportPrint.h"

#include "ReportNight.h"
#include "reports/EventReports.h"

#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace qv;

namespace {

// The printed event report of the hand-made night, built from the same figures the tabs show.
ui::FullEventReport printedNight()
{
    // The local night owns the data that state refers to, so it has to live until the last section
    // is filled. Attendance is the one section that takes the whole night and not just its state.
    const auto night = reports::testing::handMadeNight();
    const auto& state = night.state;
    ui::FullEventReport report;
    // The sections with a star are dereferenced without a check, so the hand-made night must hold
    // enough data for each of them to have a result.
    report.summary = *reports::eventSummary(state);
    report.courtUsage = reports::courtUsage(state);
    report.fairness = reports::nightFairness(state);
    report.games = reports::gameHistory(state, reports::GameQuery::all("night"));
    report.attendance = reports::attendanceReport(night);
    report.finance = *reports::financeReport(state);
    report.statistics = *reports::playerStatistics(state);
    report.individual = *reports::individualRanking(state);
    report.organisations = *reports::organisationRanking(state, {});
    return report;
}

} // namespace

class ReportPrintTest : public QObject
{
    Q_OBJECT

private slots:
    void the_printed_report_writes_every_section_out_with_names_as_text()
    {
        std::unique_ptr<QTextDocument> document(ui::eventReportDocument(printedNight()));
        // toPlainText drops formatting, so a tag that had been read as markup would be gone from
        // this text. That is why finding the literal <b> below proves that the name was printed as
        // written.
        const auto text = document->toPlainText();
        for (const auto* expected : {"Event Reports — Tuesday Club",
                                     "Summary",
                                     "Court Usage",
                                     "Fairness",
                                     "Game History",
                                     "Attendance History",
                                     "Finance",
                                     "Player Statistics",
                                     "Individual Ranking",
                                     "Organisation Ranking",
                                     "Round 1",
                                     "21–17",
                                     "Collected: $22.50",
                                     "Partners: Ben Brown (1)",
                                     "Paused — "})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // A name that looks like markup is printed as it is written.
        QVERIFY(text.contains(QStringLiteral("Eve <b>Evans</b>")));
    }

    // The night's emphasis is named in the operator's words once this computer's choice is known,
    // and as the stored policy before.
    void the_fairness_section_names_the_nights_emphasis()
    {
        auto report = printedNight();
        // Both levels must be present: the section is dereferenced below, and without an emphasis
        // the line is expected to come from the policy.
        QVERIFY(report.fairness && report.fairness->policy);
        // Captures the report by reference and builds a new document on each call, so the second
        // call sees the changed emphasis. It returns the line from the label up to the line break,
        // or an empty string if the label is missing, which fails both checks.
        const auto emphasisLine = [&report] {
            std::unique_ptr<QTextDocument> document(ui::eventReportDocument(report));
            const auto text = document->toPlainText();
            const auto at = text.indexOf(QStringLiteral("Matching emphasis: "));
            return at < 0 ? QString() : text.mid(at).section(QLatin1Char('\n'), 0, 0);
        };
        QVERIFY(emphasisLine().startsWith(QStringLiteral("Matching emphasis: Balanced club play")));
        // The policy stays in place, so the changed line shows that a known emphasis takes
        // precedence over it.
        report.fairness->emphasis = matching::MatchingPolicy::VARIED_CLUB_PLAY;
        QCOMPARE(emphasisLine(), QStringLiteral("Matching emphasis: Partner variety"));
    }

    void the_pdf_has_pages()
    {
        std::unique_ptr<QTextDocument> document(ui::eventReportDocument(printedNight()));
        // The document is only lent to pdfBytes, and the unique_ptr still deletes it at the end of
        // the test.
        const auto bytes = ui::pdfBytes(document.get());
        QVERIFY(bytes.startsWith("%PDF"));
        // The size is a lower bound for a report with content. Pages are not counted.
        QVERIFY(bytes.size() > 10'000);
    }
};

QTEST_MAIN(ReportPrintTest)
#include "ReportPrintTest.moc"
