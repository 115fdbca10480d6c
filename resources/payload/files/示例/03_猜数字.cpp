// 示例三：猜数字
// 程序心里想一个 1 到 100 之间的数，再用二分法自己把它猜出来。
// 演示 while 循环、条件判断和一个简单的伪随机数发生器。
#include <cstdio>

// 线性同余发生器：给定种子，每次得到同样的序列，便于对照结果。
static unsigned NextRandom(unsigned& state) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

int main() {
    unsigned seed = 2015;
    const int secret = static_cast<int>(NextRandom(seed) % 100) + 1;

    int low = 1, high = 100, tries = 0;
    while (low <= high) {
        int guess = (low + high) / 2;
        ++tries;
        if (guess < secret) {
            std::printf("猜 %d：小了\n", guess);
            low = guess + 1;
        } else if (guess > secret) {
            std::printf("猜 %d：大了\n", guess);
            high = guess - 1;
        } else {
            std::printf("猜 %d：对了！一共猜了 %d 次。\n", guess, tries);
            break;
        }
    }
    return 0;
}
