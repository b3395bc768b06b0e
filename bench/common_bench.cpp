// Costs of the foundation types on the per-frame paths: vector arithmetic
// (every result allocates) and the list's append, walk and remove.
#include <benchmark/benchmark.h>

#include "hypervector.h"
#include "list.h"

namespace {

// Each iteration moves the position by the velocity scaled to one 0.016 s frame, so the position
// keeps drifting across iterations; DoNotOptimize keeps the normalise and cross-product results
// alive so the compiler cannot drop that work.
void BM_HyperVectorArithmetic(benchmark::State& state)
{
    hyperVector position(0.1f, 0.2f, 0.3f);
    const hyperVector velocity(0.01f, -0.02f, 0.005f);
    for (auto _ : state) {
        hyperVector step = velocity * 0.016f;
        position += step;
        hyperVector offset = position - velocity;
        benchmark::DoNotOptimize(offset.normalise());
        benchmark::DoNotOptimize(position.crossProduct(velocity).length());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HyperVectorArithmetic);

void BM_HyperVectorDotProduct(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // Each vector gets n components, run once with 3 and once with 4096.
    hyperVector a(n), b(n);
    for (int i = 0; i < n; ++i) {
        a[i] = static_cast<float>(i);
        // Dividing by i + 1 keeps i = 0 from dividing by zero (b[0] = 1, b[1] = 0.5).
        b[i] = 1.0f / static_cast<float>(i + 1);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(a.dotProduct(b));
    // Counting n items per iteration makes the reported rate components per second.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HyperVectorDotProduct)->Arg(3)->Arg(4096);

void BM_ListAppendWalkRemove(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The list is built and emptied inside the loop, so its construction and destruction are
        // timed too.
        List<int> list;
        for (int i = 0; i < n; ++i)
            list.append(i);
        long sum = 0;
        list.gotoFirst();
        for (int i = 0; i < list.count; ++i) {
            sum += list.current();
            list.advance();
        }
        benchmark::DoNotOptimize(sum);
        // The walk has moved the current position, so it is rewound before removing until count
        // reaches zero.
        list.gotoFirst();
        while (list.count != 0)
            list.remove();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListAppendWalkRemove)->Arg(16)->Arg(1024);

}  // namespace
