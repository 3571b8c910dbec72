// Naming speed: composes the output names of a job of 1,000 items and then of
// one of 10,000 items, every naming switch off and no prefixes, so that every
// name after the first collides; then the same with names from the sources in
// a kept folder tree. Prints the times and the ratio of the time per name of
// the larger job to that of the smaller (1 when linear).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "convert/naming.h"

namespace {

// Seconds to compose n names, the best of a few rounds: from the work name,
// or from the sources' names in a kept tree of ten sibling folders that all
// hold the same names.
double composeSeconds(int n, int rounds, bool tree) {
    ConvSettings settings;
    settings.targetPath = L"D:\\out\\trip";
    settings.workName = L"trip";
    settings.convExt = OutputFormat::Jpg;
    settings.nameFrom = tree ? NameFrom::SourceName : NameFrom::WorkName;
    settings.keepFolders = tree;
    settings.sourceRoot = L"D:\\photos";
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        OutputNames names;
        // A job also holds its sources as taken.
        for (int i = 0; i < n; ++i) names.AddSource(L"D:\\photos\\img" + std::to_wstring(i) + L".jpg");
        const auto start = std::chrono::steady_clock::now();
        SrcListItem item{.Path = L"D:\\photos\\", .Filename = L"img.jpg"};
        for (int i = 1; i <= n; ++i) {
            if (tree) item.Path = L"D:\\photos\\2024\\day" + std::to_wstring(i % 10) + L"\\";
            composeOutputPath(settings, item, i, names);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int wmain() {
    for (const bool tree : {false, true}) {
        const double small = composeSeconds(1000, 5, tree);
        const double large = composeSeconds(10000, 5, tree);
        std::printf("%s\n", tree ? "source names in a kept tree:" : "work names:");
        std::printf("1,000 names: %.4f s (%.2f us per name)\n", small, small / 1000 * 1e6);
        std::printf("10,000 names: %.4f s (%.2f us per name)\n", large, large / 10000 * 1e6);
        std::printf("ratio per name 10,000/1,000: %.3f (target at most 1.5)\n", (large / 10000) / (small / 1000));
    }
    return 0;
}
