<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quenmora</title></head><body></body></html>
