// The variable list with many variables, shown, as the user has it open:
// the time to define N variables (one text of assignments), to assign
// 10,000 of them again, and to clear them all with a row selected.
//   brisko_varlist_bench [N]          (N = 100000)
// Any Qt platform; bench/varlist.sh runs it under Xvfb.
#include "CalcEngine.h"
#include "VarListDlg.h"
#include "VarTable.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

bool Evaluate(CVarListDlg& dlg, const std::string& text)
{
    CalcResult result;
    return CalcEvaluate(text.data(), text.size(), { 1, 0 }, &dlg, result) >= 0;
}

// Runs step and the events it left (the view's layout and painting); ms.
template <typename Step> double Timed(Step step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    QApplication::processEvents();
    QApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QApplication app(argc, argv);
    QWidget owner;
    CVarListDlg dlg;
    dlg.Create(&owner);
    dlg.show();
    QApplication::processEvents();

    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("v" + std::to_string(i));
    std::mt19937 random(12345);
    std::shuffle(names.begin(), names.end(), random);
    std::string define;
    for (int i = 0; i < n; ++i)
        define += names[i] + " := " + std::to_string(i) + ";";
    define += "0";
    std::string assign;
    for (int i = 0; i < 10000; ++i)
        assign += names[random() % n] + " := " + std::to_string(i) + ".5;";
    assign += "0";

    // Each figure as soon as it is known: before the fix a step took minutes.
    bool ok = true;
    std::printf("%d variables:", n);
    const double tDefine = Timed([&] { ok = Evaluate(dlg, define) && ok; });
    std::printf(" define %.1f ms,", tDefine);
    std::fflush(stdout);
    CVarListCtrl* list = dlg.GetList();
    const int rows = list->GetItemCount();
    list->setCurrentItem(list->topLevelItem(rows / 2));
    list->topLevelItem(rows / 2)->setSelected(true);
    QApplication::processEvents();
    const double tAssign = Timed([&] { ok = Evaluate(dlg, assign) && ok; });
    std::printf(" 10000 assignments %.1f ms,", tAssign);
    std::fflush(stdout);
    const double tClear = Timed([&] { dlg.ClearAll(); });
    std::printf(" clear with a row selected %.1f ms (%d rows, %s; left: %d rows, %d variables)\n", tClear, rows,
                ok ? "evaluated" : "EVALUATION FAILED", list->GetItemCount(), g_varTable.GetCount());
    return ok && rows == n && list->GetItemCount() == 0 && g_varTable.GetCount() == 0 ? 0 : 1;
}
