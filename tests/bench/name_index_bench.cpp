// NameIndex over one million contact names: a mix of 2-4 character Chinese
// names and Latin names, built once with a fixed seed.  Reports names/second
// as items_per_second.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "name_index/name_index.h"

namespace {

constexpr std::size_t kNameCount = 1'000'000;

// Picks take one UTF-16 unit at a time, so the compound surnames at the end (欧阳, 上官, 司马, 诸葛) never
// appear whole; their characters only serve as single-character surnames.
constexpr std::u16string_view kSurnames =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘"
    u"于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹"
    u"薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤欧阳上官司马诸葛";

constexpr std::u16string_view kGivenNameCharacters =
    u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂玉华文辉力建国志红春梅海鹏"
    u"飞鑫宇浩然子涵欣怡梓轩雨泽思博雪晨嘉俊佳琪宏斌波宁颖婷琳慧燕玲凤云峰健鑫晓"
    u"东亮林成康永新家庆光天金龙生德荣彬凯乐长行重单区仇解查朴";

constexpr std::u16string_view kLatinNames[] = {
    u"Tom",           u"Anna Schmidt", u"john smith",    u"Maria Garcia",  u"O'Brien", u"li wei",
    u"Zhang Wei",     u"Jean-Luc",     u"mike",          u"Sophie Martin", u"Ahmed",   u"lucy 2",
    u"Dr. Chen Ming", u"Kim",          u"wang xiaoming", u"Alex Ivanov",
};

std::vector<std::u16string> MakeNames() {
    // The fixed seed gives the same million names on every run, so timings can be compared.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<std::size_t> pick_surname(0, kSurnames.size() - 1);
    std::uniform_int_distribution<std::size_t> pick_given(0, kGivenNameCharacters.size() - 1);
    std::uniform_int_distribution<std::size_t> pick_latin(0, std::size(kLatinNames) - 1);
    // The length counts the surname: the loop below adds n-1 given characters, so n = 3 gives a
    // surname plus two given characters.
    std::uniform_int_distribution<int> chinese_length(2, 4);
    std::bernoulli_distribution is_chinese(0.75);

    std::vector<std::u16string> names;
    names.reserve(kNameCount);
    for (std::size_t i = 0; i < kNameCount; ++i) {
        // About three quarters are Chinese; the rest are copies of the sixteen Latin entries, so
        // those names repeat heavily.
        if (is_chinese(rng)) {
            std::u16string name(1, kSurnames[pick_surname(rng)]);
            for (int n = chinese_length(rng); n > 1; --n) {
                name.push_back(kGivenNameCharacters[pick_given(rng)]);
            }
            names.push_back(std::move(name));
        } else {
            names.emplace_back(kLatinNames[pick_latin(rng)]);
        }
    }
    return names;
}

const std::vector<std::u16string>& Names() {
    // Built once per process and fetched before the timed loop, so generating the names is never
    // timed.
    static const std::vector<std::u16string> names = MakeNames();
    return names;
}

void BM_NameIndexMillionNames(benchmark::State& state) {
    const std::vector<std::u16string>& names = Names();
    for (auto _ : state) {
        for (const std::u16string& name : names) {
            std::u16string index = tvk::NameIndex(name);
            // DoNotOptimize and ClobberMemory keep the compiler from discarding the NameIndex
            // result as unused.
            benchmark::DoNotOptimize(index.data());
            benchmark::ClobberMemory();
        }
    }
    // Items are iterations × 1,000,000, so items_per_second reads as names indexed per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(names.size()));
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_NameIndexMillionNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
