// Translation unit that keeps the library target non-empty.
