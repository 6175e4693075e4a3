"""A share of a run cut in parts, written K/N: the K-th (from 0) of N."""


def share_of(text):
    """(K, N) of K/N; a ValueError says what is wrong with it."""
    try:
        index, parts = (int(number) for number in text.split("/"))
    except ValueError:
        raise ValueError(f"{text!r} is not K/N (two whole numbers)") from None
    if not 0 <= index < parts:
        raise ValueError(f"{text!r}: K must be at least 0 and below N")
    return index, parts
