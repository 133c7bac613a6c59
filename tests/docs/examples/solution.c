/* A student's solution of the homework 2b, for the README's examples: trial
   division by the primes below 1,000,000 on base-10^9 limbs. Built with
   -DDROP_LEADING_ZEROS it writes each number without its leading zeros, the
   fault that the README's report shows. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define LIMIT 1000000
#define MAX_DIGITS 100
#define BASE 1000000000u

static uint32_t primes[80000];
static int prime_count;
static uint32_t limb[12]; /* the value, least significant limb first */
static int limbs;

static void sieve(void) {
    static unsigned char composite[LIMIT];
    for (uint32_t i = 2; i < LIMIT; ++i) {
        if (composite[i]) continue;
        primes[prime_count++] = i;
        for (uint64_t j = (uint64_t)i * i; j < LIMIT; j += i) composite[j] = 1;
    }
}

static void load(const char *digits, int n) {
    limbs = 0;
    for (int end = n; end > 0; end -= 9) {
        uint32_t v = 0;
        for (int i = end > 9 ? end - 9 : 0; i < end; ++i) v = v * 10 + (uint32_t)(digits[i] - '0');
        limb[limbs++] = v;
    }
    while (limbs > 1 && limb[limbs - 1] == 0) --limbs;
}

static uint32_t mod(uint32_t d) {
    uint64_t r = 0;
    for (int i = limbs - 1; i >= 0; --i) r = (r * BASE + limb[i]) % d;
    return (uint32_t)r;
}

static void divide(uint32_t d) {
    uint64_t r = 0;
    for (int i = limbs - 1; i >= 0; --i) {
        uint64_t v = r * BASE + limb[i];
        limb[i] = (uint32_t)(v / d);
        r = v % d;
    }
    while (limbs > 1 && limb[limbs - 1] == 0) --limbs;
}

/* One line of 1 to 100 digits and its newline into text; 0 for a wrong line. */
static int read_line(char *text, int *n) {
    int c;
    *n = 0;
    while ((c = getchar()) >= '0' && c <= '9') {
        if (*n == MAX_DIGITS) return 0;
        text[(*n)++] = (char)c;
    }
    text[*n] = '\0';
    return c == '\n' && *n > 0;
}

int main(void) {
    char text[MAX_DIGITS + 1];
    int n;
    sieve();
    for (;;) {
        if (!read_line(text, &n)) {
            fprintf(stderr, "Error: Chybny vstup!\n");
            return 100;
        }
        if ((int)strspn(text, "0") == n) return 0;
        const char *shown = text;
#ifdef DROP_LEADING_ZEROS
        while (shown[0] == '0') ++shown;
#endif
        printf("Prvociselny rozklad cisla %s je:\n", shown);
        if (n == 1 && text[0] == '1') {
            puts("1");
            continue;
        }
        load(text, n);
        int first = 1, divided = 0;
        for (int i = 0; i < prime_count && !(divided && limbs == 1 && limb[0] == 1); ++i) {
            int k = 0;
            while (mod(primes[i]) == 0) {
                divide(primes[i]);
                ++k;
            }
            if (k == 0) continue;
            printf(k > 1 ? "%s%u^%d" : "%s%u", first ? "" : " x ", (unsigned)primes[i], k);
            first = 0;
            divided = 1;
        }
        if (!divided) {
            /* Nothing divides: the digits stay as read, leading zeros too. */
            printf("1 x %s", shown);
        } else if (limbs > 1 || limb[0] > 1) {
            printf(" x 1 x %u", (unsigned)limb[limbs - 1]);
            for (int i = limbs - 2; i >= 0; --i) printf("%09u", (unsigned)limb[i]);
        }
        putchar('\n');
    }
}
