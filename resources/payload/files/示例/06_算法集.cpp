// 示例六：常用算法集
//
// 本文件收集了一些常用的基础算法，每个算法都写成一个独立的函数，并在 main 中
// 用小数据检验结果。适合在学习了循环、数组、函数和标准容器之后阅读。
//
// 目录
//   一、排序：冒泡、选择、插入、希尔、归并、快速、堆、计数
//   二、查找：顺序查找、二分查找、下界
//   三、数论：最大公约数、最小公倍数、快速幂、素数判定、扩展欧几里得
//   四、字符串：反转、回文判定、KMP 匹配、最长公共前缀
//   五、动态规划：斐波那契、最长公共子序列、0-1 背包、最长上升子序列、编辑距离、硬币找零
//   六、图论：广度优先、深度优先、Dijkstra 最短路、Floyd 全源最短路、拓扑排序、
//             并查集与 Kruskal 最小生成树
//   七、其他：汉诺塔、N 皇后、全排列、大数加法、矩阵乘法、约瑟夫问题
#include <algorithm>
#include <cstdio>
#include <queue>
#include <string>
#include <utility>
#include <vector>

using std::string;
using std::vector;

// ===================================================================== 一、排序

// 冒泡排序：相邻元素两两比较，大的往后交换；某一趟没有交换时提前结束。
void BubbleSort(vector<int>& a) {
    for (size_t n = a.size(); n > 1; --n) {
        bool swapped = false;
        for (size_t i = 1; i < n; ++i) {
            if (a[i - 1] > a[i]) {
                std::swap(a[i - 1], a[i]);
                swapped = true;
            }
        }
        if (!swapped) {
            break;
        }
    }
}

// 选择排序：每一趟选出剩余部分的最小值，放到已排好部分的末尾。
void SelectionSort(vector<int>& a) {
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < a.size(); ++j) {
            if (a[j] < a[smallest]) {
                smallest = j;
            }
        }
        std::swap(a[i], a[smallest]);
    }
}

// 插入排序：把每个元素插入到它前面已排好序的部分中。
void InsertionSort(vector<int>& a) {
    for (size_t i = 1; i < a.size(); ++i) {
        int key = a[i];
        size_t j = i;
        while (j > 0 && a[j - 1] > key) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = key;
    }
}

// 希尔排序：按逐渐缩小的间隔做插入排序，最后一趟间隔为 1。
void ShellSort(vector<int>& a) {
    for (size_t gap = a.size() / 2; gap > 0; gap /= 2) {
        for (size_t i = gap; i < a.size(); ++i) {
            int key = a[i];
            size_t j = i;
            while (j >= gap && a[j - gap] > key) {
                a[j] = a[j - gap];
                j -= gap;
            }
            a[j] = key;
        }
    }
}

// 归并排序：把数组分成两半分别排序，再合并两个有序序列。
static void MergeRange(vector<int>& a, vector<int>& buffer, size_t low, size_t high) {
    if (high - low < 2) {
        return;
    }
    size_t mid = low + (high - low) / 2;
    MergeRange(a, buffer, low, mid);
    MergeRange(a, buffer, mid, high);
    size_t i = low, j = mid, k = low;
    while (i < mid && j < high) {
        buffer[k++] = a[j] < a[i] ? a[j++] : a[i++];
    }
    while (i < mid) {
        buffer[k++] = a[i++];
    }
    while (j < high) {
        buffer[k++] = a[j++];
    }
    for (k = low; k < high; ++k) {
        a[k] = buffer[k];
    }
}

void MergeSort(vector<int>& a) {
    vector<int> buffer(a.size());
    MergeRange(a, buffer, 0, a.size());
}

// 快速排序：取中间元素为基准，把小的放左边、大的放右边，再分别递归。
static void QuickRange(vector<int>& a, int low, int high) {
    if (low >= high) {
        return;
    }
    int pivot = a[low + (high - low) / 2];
    int i = low, j = high;
    while (i <= j) {
        while (a[i] < pivot) {
            ++i;
        }
        while (a[j] > pivot) {
            --j;
        }
        if (i <= j) {
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
    }
    QuickRange(a, low, j);
    QuickRange(a, i, high);
}

void QuickSort(vector<int>& a) {
    if (!a.empty()) {
        QuickRange(a, 0, static_cast<int>(a.size()) - 1);
    }
}

// 堆排序：先建大顶堆，再反复把堆顶（最大值）换到末尾并调整堆。
static void SiftDown(vector<int>& a, size_t root, size_t size) {
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= size) {
            return;
        }
        if (child + 1 < size && a[child] < a[child + 1]) {
            ++child;
        }
        if (a[root] >= a[child]) {
            return;
        }
        std::swap(a[root], a[child]);
        root = child;
    }
}

void HeapSort(vector<int>& a) {
    for (size_t i = a.size() / 2; i-- > 0;) {
        SiftDown(a, i, a.size());
    }
    for (size_t end = a.size(); end > 1; --end) {
        std::swap(a[0], a[end - 1]);
        SiftDown(a, 0, end - 1);
    }
}

// 计数排序：适用于取值范围不大的非负整数。
void CountingSort(vector<int>& a) {
    if (a.empty()) {
        return;
    }
    int largest = *std::max_element(a.begin(), a.end());
    vector<int> count(largest + 1, 0);
    for (int x : a) {
        ++count[x];
    }
    size_t k = 0;
    for (int v = 0; v <= largest; ++v) {
        for (int c = 0; c < count[v]; ++c) {
            a[k++] = v;
        }
    }
}

// ===================================================================== 二、查找

// 顺序查找：返回第一个等于 key 的下标，找不到返回 -1。
int LinearSearch(const vector<int>& a, int key) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// 二分查找：在升序数组中查找 key，找不到返回 -1。
int BinarySearch(const vector<int>& a, int key) {
    int low = 0, high = static_cast<int>(a.size()) - 1;
    while (low <= high) {
        int mid = low + (high - low) / 2;
        if (a[mid] == key) {
            return mid;
        }
        if (a[mid] < key) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

// 下界：第一个不小于 key 的位置。
size_t LowerBound(const vector<int>& a, int key) {
    size_t low = 0, high = a.size();
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (a[mid] < key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// ===================================================================== 三、数论

long long Gcd(long long a, long long b) {
    while (b != 0) {
        long long r = a % b;
        a = b;
        b = r;
    }
    return a < 0 ? -a : a;
}

long long Lcm(long long a, long long b) {
    return a / Gcd(a, b) * b;
}

// 快速幂：计算 base 的 exponent 次方除以 modulus 的余数。
long long PowerMod(long long base, long long exponent, long long modulus) {
    long long result = 1 % modulus;
    base %= modulus;
    while (exponent > 0) {
        if (exponent & 1) {
            result = result * base % modulus;
        }
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

bool IsPrime(long long n) {
    if (n < 2) {
        return false;
    }
    for (long long d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// 扩展欧几里得：求 x、y 使 a*x + b*y = gcd(a, b)。
long long ExtendedGcd(long long a, long long b, long long& x, long long& y) {
    if (b == 0) {
        x = 1;
        y = 0;
        return a;
    }
    long long x1, y1;
    long long g = ExtendedGcd(b, a % b, x1, y1);
    x = y1;
    y = x1 - (a / b) * y1;
    return g;
}

// ===================================================================== 四、字符串

string Reverse(const string& s) {
    return string(s.rbegin(), s.rend());
}

bool IsPalindrome(const string& s) {
    size_t i = 0, j = s.size();
    while (i + 1 < j) {
        if (s[i++] != s[--j]) {
            return false;
        }
    }
    return true;
}

// KMP 匹配：返回 pattern 在 text 中第一次出现的位置，找不到返回 -1。
int KmpSearch(const string& text, const string& pattern) {
    if (pattern.empty()) {
        return 0;
    }
    vector<size_t> next(pattern.size(), 0);
    for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k]) {
            k = next[k - 1];
        }
        if (pattern[i] == pattern[k]) {
            ++k;
        }
        next[i] = k;
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != pattern[k]) {
            k = next[k - 1];
        }
        if (text[i] == pattern[k]) {
            ++k;
        }
        if (k == pattern.size()) {
            return static_cast<int>(i + 1 - k);
        }
    }
    return -1;
}

string CommonPrefix(const vector<string>& words) {
    if (words.empty()) {
        return string();
    }
    string prefix = words[0];
    for (const string& w : words) {
        size_t n = 0;
        while (n < prefix.size() && n < w.size() && prefix[n] == w[n]) {
            ++n;
        }
        prefix.resize(n);
    }
    return prefix;
}

// ===================================================================== 五、动态规划

long long Fibonacci(int n) {
    long long a = 0, b = 1;
    for (int i = 0; i < n; ++i) {
        long long c = a + b;
        a = b;
        b = c;
    }
    return a;
}

// 最长公共子序列的长度。
int LcsLength(const string& a, const string& b) {
    vector<vector<int>> dp(a.size() + 1, vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            dp[i][j] = a[i - 1] == b[j - 1] ? dp[i - 1][j - 1] + 1
                                            : std::max(dp[i - 1][j], dp[i][j - 1]);
        }
    }
    return dp[a.size()][b.size()];
}

// 0-1 背包：每件物品最多取一次，求容量 capacity 内的最大价值。
int Knapsack(const vector<int>& weight, const vector<int>& value, int capacity) {
    vector<int> best(capacity + 1, 0);
    for (size_t i = 0; i < weight.size(); ++i) {
        for (int c = capacity; c >= weight[i]; --c) {
            best[c] = std::max(best[c], best[c - weight[i]] + value[i]);
        }
    }
    return best[capacity];
}

// 最长严格上升子序列的长度（O(n log n) 做法）。
int LisLength(const vector<int>& a) {
    vector<int> tails;
    for (int x : a) {
        auto it = std::lower_bound(tails.begin(), tails.end(), x);
        if (it == tails.end()) {
            tails.push_back(x);
        } else {
            *it = x;
        }
    }
    return static_cast<int>(tails.size());
}

// 编辑距离：把 a 变成 b 最少需要多少次插入、删除或替换。
int EditDistance(const string& a, const string& b) {
    vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = static_cast<int>(j);
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            int above = row[j];
            int replace = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// 硬币找零：凑出 amount 最少要几枚硬币，凑不出返回 -1。
int CoinChange(const vector<int>& coins, int amount) {
    const int kNone = amount + 1;
    vector<int> fewest(amount + 1, kNone);
    fewest[0] = 0;
    for (int v = 1; v <= amount; ++v) {
        for (int c : coins) {
            if (c <= v && fewest[v - c] + 1 < fewest[v]) {
                fewest[v] = fewest[v - c] + 1;
            }
        }
    }
    return fewest[amount] == kNone ? -1 : fewest[amount];
}

// ===================================================================== 六、图论

using Graph = vector<vector<int>>;  // 邻接表

// 广度优先：返回从 start 出发到每个顶点的边数，到不了的为 -1。
vector<int> BfsDistances(const Graph& g, int start) {
    vector<int> distance(g.size(), -1);
    std::queue<int> pending;
    distance[start] = 0;
    pending.push(start);
    while (!pending.empty()) {
        int u = pending.front();
        pending.pop();
        for (int v : g[u]) {
            if (distance[v] < 0) {
                distance[v] = distance[u] + 1;
                pending.push(v);
            }
        }
    }
    return distance;
}

// 深度优先：按访问顺序记录顶点。
static void DfsVisit(const Graph& g, int u, vector<bool>& seen, vector<int>& order) {
    seen[u] = true;
    order.push_back(u);
    for (int v : g[u]) {
        if (!seen[v]) {
            DfsVisit(g, v, seen, order);
        }
    }
}

vector<int> DfsOrder(const Graph& g, int start) {
    vector<bool> seen(g.size(), false);
    vector<int> order;
    DfsVisit(g, start, seen, order);
    return order;
}

struct Edge {
    int from;
    int to;
    int weight;
};

// Dijkstra：非负权图的单源最短路。
vector<long long> Dijkstra(int vertices, const vector<Edge>& edges, int start) {
    const long long kInfinity = 1LL << 60;
    vector<vector<std::pair<int, int>>> out(vertices);
    for (const Edge& e : edges) {
        out[e.from].push_back({e.to, e.weight});
    }
    vector<long long> distance(vertices, kInfinity);
    using Item = std::pair<long long, int>;
    std::priority_queue<Item, vector<Item>, std::greater<Item>> pending;
    distance[start] = 0;
    pending.push({0, start});
    while (!pending.empty()) {
        auto [d, u] = pending.top();
        pending.pop();
        if (d > distance[u]) {
            continue;
        }
        for (auto [v, w] : out[u]) {
            if (d + w < distance[v]) {
                distance[v] = d + w;
                pending.push({distance[v], v});
            }
        }
    }
    return distance;
}

// Floyd：任意两点间的最短路。
vector<vector<long long>> Floyd(int vertices, const vector<Edge>& edges) {
    const long long kInfinity = 1LL << 60;
    vector<vector<long long>> d(vertices, vector<long long>(vertices, kInfinity));
    for (int i = 0; i < vertices; ++i) {
        d[i][i] = 0;
    }
    for (const Edge& e : edges) {
        d[e.from][e.to] = std::min<long long>(d[e.from][e.to], e.weight);
    }
    for (int k = 0; k < vertices; ++k) {
        for (int i = 0; i < vertices; ++i) {
            for (int j = 0; j < vertices; ++j) {
                if (d[i][k] + d[k][j] < d[i][j]) {
                    d[i][j] = d[i][k] + d[k][j];
                }
            }
        }
    }
    return d;
}

// 拓扑排序（Kahn 算法）：有环时返回的序列比顶点数少。
vector<int> TopologicalOrder(const Graph& g) {
    vector<int> indegree(g.size(), 0);
    for (const auto& targets : g) {
        for (int v : targets) {
            ++indegree[v];
        }
    }
    std::queue<int> ready;
    for (size_t u = 0; u < g.size(); ++u) {
        if (indegree[u] == 0) {
            ready.push(static_cast<int>(u));
        }
    }
    vector<int> order;
    while (!ready.empty()) {
        int u = ready.front();
        ready.pop();
        order.push_back(u);
        for (int v : g[u]) {
            if (--indegree[v] == 0) {
                ready.push(v);
            }
        }
    }
    return order;
}

// 并查集：带路径压缩和按大小合并。
class DisjointSets {
public:
    explicit DisjointSets(int n) : parent_(n), size_(n, 1) {
        for (int i = 0; i < n; ++i) {
            parent_[i] = i;
        }
    }
    int Find(int x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    bool Unite(int a, int b) {
        a = Find(a);
        b = Find(b);
        if (a == b) {
            return false;
        }
        if (size_[a] < size_[b]) {
            std::swap(a, b);
        }
        parent_[b] = a;
        size_[a] += size_[b];
        return true;
    }

private:
    vector<int> parent_;
    vector<int> size_;
};

// Kruskal：最小生成树的总权值。
long long KruskalWeight(int vertices, vector<Edge> edges) {
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.weight < b.weight; });
    DisjointSets sets(vertices);
    long long total = 0;
    for (const Edge& e : edges) {
        if (sets.Unite(e.from, e.to)) {
            total += e.weight;
        }
    }
    return total;
}

// ===================================================================== 七、其他

// 汉诺塔：n 个盘子从 from 移到 to，返回移动次数。
long long Hanoi(int n, char from, char via, char to, vector<string>* moves) {
    if (n == 0) {
        return 0;
    }
    long long count = Hanoi(n - 1, from, to, via, moves);
    if (moves != nullptr) {
        moves->push_back(string(1, from) + "->" + string(1, to));
    }
    return count + 1 + Hanoi(n - 1, via, from, to, moves);
}

// N 皇后：n×n 棋盘上放 n 个互不攻击的皇后，返回方案数。
static int PlaceQueens(int row, int n, vector<bool>& column, vector<bool>& down, vector<bool>& up) {
    if (row == n) {
        return 1;
    }
    int solutions = 0;
    for (int c = 0; c < n; ++c) {
        if (column[c] || down[row + c] || up[row - c + n - 1]) {
            continue;
        }
        column[c] = down[row + c] = up[row - c + n - 1] = true;
        solutions += PlaceQueens(row + 1, n, column, down, up);
        column[c] = down[row + c] = up[row - c + n - 1] = false;
    }
    return solutions;
}

int NQueens(int n) {
    vector<bool> column(n, false), down(2 * n, false), up(2 * n, false);
    return PlaceQueens(0, n, column, down, up);
}

// 全排列：按字典序列出 s 的所有排列。
vector<string> Permutations(string s) {
    std::sort(s.begin(), s.end());
    vector<string> all;
    do {
        all.push_back(s);
    } while (std::next_permutation(s.begin(), s.end()));
    return all;
}

// 大数加法：两个用十进制字符串表示的非负整数相加。
string AddBig(const string& a, const string& b) {
    string sum;
    int carry = 0;
    for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int digit = carry;
        if (i < a.size()) {
            digit += a[a.size() - 1 - i] - '0';
        }
        if (i < b.size()) {
            digit += b[b.size() - 1 - i] - '0';
        }
        sum.push_back(static_cast<char>('0' + digit % 10));
        carry = digit / 10;
    }
    return string(sum.rbegin(), sum.rend());
}

using Matrix = vector<vector<long long>>;

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix c(a.size(), vector<long long>(b[0].size(), 0));
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t k = 0; k < b.size(); ++k) {
            for (size_t j = 0; j < b[0].size(); ++j) {
                c[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return c;
}

// 约瑟夫问题：n 个人围成一圈，每数到 k 的人出列，返回最后留下的人的编号（从 1 起）。
int Josephus(int n, int k) {
    int survivor = 0;
    for (int i = 2; i <= n; ++i) {
        survivor = (survivor + k) % i;
    }
    return survivor + 1;
}

// ===================================================================== 检验

static int g_failed = 0;

static void Check(const char* name, bool ok) {
    std::printf("%-24s %s\n", name, ok ? "通过" : "失败");
    if (!ok) {
        ++g_failed;
    }
}

static bool SortsCorrectly(void (*sort)(vector<int>&)) {
    const vector<vector<int>> cases = {
        {}, {1}, {2, 1}, {5, 3, 8, 1, 9, 2, 7}, {4, 4, 1, 4, 0, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
    };
    for (vector<int> a : cases) {
        vector<int> expected = a;
        std::sort(expected.begin(), expected.end());
        sort(a);
        if (a != expected) {
            return false;
        }
    }
    return true;
}

int main() {
    std::printf("== 排序 ==\n");
    Check("冒泡排序", SortsCorrectly(BubbleSort));
    Check("选择排序", SortsCorrectly(SelectionSort));
    Check("插入排序", SortsCorrectly(InsertionSort));
    Check("希尔排序", SortsCorrectly(ShellSort));
    Check("归并排序", SortsCorrectly(MergeSort));
    Check("快速排序", SortsCorrectly(QuickSort));
    Check("堆排序", SortsCorrectly(HeapSort));
    Check("计数排序", SortsCorrectly(CountingSort));

    std::printf("== 查找 ==\n");
    const vector<int> sorted = {1, 3, 5, 7, 9, 11};
    Check("顺序查找", LinearSearch(sorted, 7) == 3 && LinearSearch(sorted, 4) == -1);
    Check("二分查找", BinarySearch(sorted, 11) == 5 && BinarySearch(sorted, 0) == -1);
    Check("下界", LowerBound(sorted, 6) == 3 && LowerBound(sorted, 12) == 6);

    std::printf("== 数论 ==\n");
    Check("最大公约数", Gcd(84, 36) == 12 && Gcd(17, 5) == 1);
    Check("最小公倍数", Lcm(4, 6) == 12 && Lcm(21, 6) == 42);
    Check("快速幂", PowerMod(2, 10, 1000) == 24 && PowerMod(3, 200, 13) == 9);
    Check("素数判定", IsPrime(97) && !IsPrime(91) && !IsPrime(1));
    long long x = 0, y = 0;
    long long g = ExtendedGcd(240, 46, x, y);
    Check("扩展欧几里得", g == 2 && 240 * x + 46 * y == 2);

    std::printf("== 字符串 ==\n");
    Check("反转", Reverse("Velmora") == "aromleV");
    Check("回文判定", IsPalindrome("level") && !IsPalindrome("levels"));
    Check("KMP 匹配", KmpSearch("abxabcabcaby", "abcaby") == 6 && KmpSearch("aaaa", "b") == -1);
    Check("最长公共前缀", CommonPrefix({"interview", "internet", "interval"}) == "inter");

    std::printf("== 动态规划 ==\n");
    Check("斐波那契", Fibonacci(10) == 55 && Fibonacci(50) == 12586269025LL);
    Check("最长公共子序列", LcsLength("ABCBDAB", "BDCABA") == 4);
    Check("0-1 背包", Knapsack({1, 3, 4, 5}, {1, 4, 5, 7}, 7) == 9);
    Check("最长上升子序列", LisLength({10, 9, 2, 5, 3, 7, 101, 18}) == 4);
    Check("编辑距离", EditDistance("kitten", "sitting") == 3);
    Check("硬币找零", CoinChange({1, 5, 11}, 15) == 3 && CoinChange({2}, 3) == -1);

    std::printf("== 图论 ==\n");
    const Graph g1 = {{1, 2}, {3}, {3, 4}, {5}, {5}, {}};
    vector<int> distance = BfsDistances(g1, 0);
    Check("广度优先", distance[5] == 3 && distance[4] == 2);
    Check("深度优先", DfsOrder(g1, 0) == vector<int>({0, 1, 3, 5, 2, 4}));
    const vector<Edge> roads = {{0, 1, 4}, {0, 2, 1}, {2, 1, 2}, {1, 3, 1}, {2, 3, 5}, {3, 4, 3}};
    vector<long long> shortest = Dijkstra(5, roads, 0);
    Check("Dijkstra 最短路", shortest[1] == 3 && shortest[3] == 4 && shortest[4] == 7);
    Check("Floyd 全源最短路", Floyd(5, roads)[2][4] == 6);
    vector<int> order = TopologicalOrder(g1);
    Check("拓扑排序", order.size() == 6 && order.front() == 0 && order.back() == 5);
    const vector<Edge> links = {{0, 1, 7}, {0, 3, 5}, {1, 2, 8}, {1, 3, 9}, {1, 4, 7},
                                {2, 4, 5}, {3, 4, 15}, {3, 5, 6}, {4, 5, 8}, {4, 6, 9}, {5, 6, 11}};
    Check("Kruskal 最小生成树", KruskalWeight(7, links) == 39);

    std::printf("== 其他 ==\n");
    vector<string> moves;
    Check("汉诺塔", Hanoi(3, 'A', 'B', 'C', &moves) == 7 && moves.front() == "A->C");
    Check("N 皇后", NQueens(6) == 4 && NQueens(8) == 92);
    Check("全排列", Permutations("abc").size() == 6 && Permutations("aab").size() == 3);
    Check("大数加法", AddBig("99999999999999999999", "1") == "100000000000000000000");
    const Matrix m = {{1, 1}, {1, 0}};
    Check("矩阵乘法", Multiply(Multiply(m, m), m) == Matrix({{3, 2}, {2, 1}}));
    Check("约瑟夫问题", Josephus(7, 3) == 4 && Josephus(41, 3) == 31);

    std::printf("\n共 %d 项未通过。\n", g_failed);
    return g_failed == 0 ? 0 : 1;
}
